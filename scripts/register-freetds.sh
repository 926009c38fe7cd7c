#!/usr/bin/env bash
# Makes the ODBC driver name "SQL Server" mean FreeTDS, as it means Microsoft's driver on
# Windows, installing FreeTDS's ODBC driver (Debian tdsodbc) first when it is missing.
#   register-freetds.sh            for the current user: ~/.odbcinst.ini
#   register-freetds.sh --system   for every user: the driver list `odbcinst -j` names
#   --force                        replaces a "SQL Server" entry that names another driver
#   --encryption require           encrypts the whole session, or signs in not at all (the
#                                  default for a new entry; changes one that says otherwise)
#   --encryption request           for a server that cannot speak TLS: FreeTDS then encrypts
#                                  at most the sign-in, never the statements and rows
set -euo pipefail

usage() {
    echo "usage: $0 [--system] [--force] [--encryption require|request]" >&2
    exit 2
}

encryption_asked() {
    case "$1" in require | request) encryption=$1 ;; *) usage ;; esac
}

system=false
force=false
encryption=
while [ $# -gt 0 ]; do
    case "$1" in
    --system) system=true ;;
    --force) force=true ;;
    --encryption) [ $# -ge 2 ] || usage; encryption_asked "$2"; shift ;;
    --encryption=*) encryption_asked "${1#*=}" ;;
    *) usage ;;
    esac
    shift
done

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

if ! dpkg-query -W -f='${Status}' tdsodbc 2>/dev/null | grep -q 'install ok installed'; then
    echo "Installing tdsodbc"
    "${as_root[@]}" apt-get update -qq
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
        --no-install-recommends tdsodbc
fi
driver=$(dpkg -L tdsodbc | grep '/libtdsodbc\.so$')

# unixODBC reads the system driver list first and a user's ~/.odbcinst.ini after it; a
# section in the system list wins over the user's section of the same name.
system_list=$(odbcinst -j | sed -n 's/^DRIVERS\.*: //p')
if $system; then list=$system_list; else list=$HOME/.odbcinst.ini; fi

# Prints the value of a key (driver, encryption) in the [SQL Server] section of a driver list,
# nothing when the section lacks it, and succeeds; fails when the list has no such section.
# Section and key names are not case-sensitive.
registered() {
    [ -f "$1" ] || return 1
    awk -v key="$2" '
        /^[ \t]*\[/ {
            name = tolower($0); gsub(/^[ \t]*\[|\][ \t\r]*$/, "", name)
            inside = name == "sql server"; found = found || inside; next
        }
        inside && tolower($0) ~ "^[ \t]*" key "[ \t]*=" {
            value = $0; sub(/^[^=]*=[ \t]*/, "", value); sub(/[ \t\r]*$/, "", value)
            print value; exit
        }
        END { exit !found }' "$1"
}

is_freetds() { [ "$(basename -- "$1")" = libtdsodbc.so ]; }
lower() { printf '%s' "$1" | tr '[:upper:]' '[:lower:]'; }

# What an entry's Encryption value leaves in clear, for a message.
encryption_found() {
    case "$(lower "$1")" in
    '') echo "has no Encryption setting, so FreeTDS encrypts at most the sign-in, never the statements and rows" ;;
    request) echo "says Encryption = $1: FreeTDS encrypts at most the sign-in, never the statements and rows" ;;
    off) echo "says Encryption = $1: FreeTDS encrypts nothing" ;;
    *) echo "says Encryption = $1" ;;
    esac
}

if ! $system && current=$(registered "$system_list" driver); then
    if is_freetds "$current"; then
        found=$(registered "$system_list" encryption)
        wanted=${encryption:-require}
        if [ "$(lower "$found")" = "$wanted" ]; then
            echo "\"SQL Server\" already means FreeTDS for every user ($system_list)"
            exit 0
        fi
        message="\"SQL Server\" already means FreeTDS for every user ($system_list), and its entry
$(encryption_found "$found"). That entry wins over one in $list; change it with:
$0 --system --encryption $wanted"
        # Only a change asked for and not made is a failure.
        if [ -n "$encryption" ]; then echo "$message" >&2; exit 1; fi
        echo "$message"
        exit 0
    fi
    echo "$system_list maps \"SQL Server\" to ${current:-no driver} for every user, and that" \
        "entry wins over one in $list; replace it with: $0 --system --force" >&2
    exit 1
fi

command=$0
$system && command="$0 --system"
if current=$(registered "$list" driver) && ! is_freetds "$current" && ! $force; then
    echo "$list already maps \"SQL Server\" to ${current:-no driver}; left as it is." \
        "Run $command --force to replace it with FreeTDS" >&2
    exit 1
fi

# A FreeTDS entry keeps the encryption it has unless another is asked for: a server that
# cannot speak TLS may be why it says something else.
kept=
if [ -z "$encryption" ]; then
    encryption=require
    if current=$(registered "$list" driver) && is_freetds "$current"; then
        encryption=$(registered "$list" encryption)
        if [ "$(lower "$encryption")" != require ]; then
            kept="Its entry $(encryption_found "$encryption"). Left as it is; to encrypt the
whole session run: $command --encryption require"
        fi
    fi
fi

# FreeTDS reads these only from a connection string; Sarvelo hands them over from this entry.
entry="[SQL Server]
Description = FreeTDS, for Microsoft SQL Server
Driver = $driver
TDS_Version = 7.4
ClientCharset = UTF-8${encryption:+
Encryption = $encryption}"

updated=$(mktemp)
trap 'rm -f "$updated"' EXIT
if [ -f "$list" ]; then
    # Every other section as it was, without the blank lines at the end, then the entry.
    awk '
        /^[ \t]*\[/ {
            name = tolower($0); gsub(/^[ \t]*\[|\][ \t\r]*$/, "", name)
            skip = name == "sql server"
        }
        skip { next }
        /^[ \t\r]*$/ { blanks = blanks $0 "\n"; next }
        { printf "%s%s\n", blanks, $0; blanks = "" }' "$list" >"$updated"
fi
[ -s "$updated" ] && echo >>"$updated"
printf '%s\n' "$entry" >>"$updated"

if cmp -s "$updated" "$list"; then
    echo "\"SQL Server\" already means FreeTDS in $list"
else
    chmod 644 "$updated"
    if [ -w "$(dirname -- "$list")" ] && { [ ! -e "$list" ] || [ -w "$list" ]; }; then
        cp -- "$updated" "$list.new" && mv -- "$list.new" "$list"
    else
        "${as_root[@]}" install -m 644 -- "$updated" "$list"
    fi
    echo "\"SQL Server\" now means FreeTDS ($driver) in $list"
fi
[ -z "$kept" ] || echo "$kept"
