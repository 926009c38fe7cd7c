#!/usr/bin/env bash
# Makes the ODBC driver name "SQL Server" mean FreeTDS, as it means Microsoft's driver on
# Windows, installing FreeTDS's ODBC driver (Debian tdsodbc) first when it is missing.
#   register-freetds.sh            for the current user: ~/.odbcinst.ini
#   register-freetds.sh --system   for every user: the driver list `odbcinst -j` names
#   --force                        replaces a "SQL Server" entry that names another driver
set -euo pipefail

system=false
force=false
for argument in "$@"; do
    case "$argument" in
    --system) system=true ;;
    --force) force=true ;;
    *) echo "usage: $0 [--system] [--force]" >&2; exit 2 ;;
    esac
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

# Prints the Driver value of the [SQL Server] section of a driver list and succeeds, or fails
# when the list has no such section. Section and key names are not case-sensitive.
registered_driver() {
    [ -f "$1" ] || return 1
    awk '
        /^[ \t]*\[/ {
            name = tolower($0); gsub(/^[ \t]*\[|\][ \t\r]*$/, "", name)
            inside = name == "sql server"; found = found || inside; next
        }
        inside && tolower($0) ~ /^[ \t]*driver[ \t]*=/ {
            value = $0; sub(/^[^=]*=[ \t]*/, "", value); sub(/[ \t\r]*$/, "", value); print value
        }
        END { exit !found }' "$1"
}

is_freetds() { [ "$(basename -- "$1")" = libtdsodbc.so ]; }

if ! $system && current=$(registered_driver "$system_list"); then
    if is_freetds "$current"; then
        echo "\"SQL Server\" already means FreeTDS for every user ($system_list)"
        exit 0
    fi
    echo "$system_list maps \"SQL Server\" to ${current:-no driver} for every user, and that" \
        "entry wins over one in $list; replace it with: $0 --system --force" >&2
    exit 1
fi

if current=$(registered_driver "$list") && ! is_freetds "$current" && ! $force; then
    replace="$0 --force"
    $system && replace="$0 --system --force"
    echo "$list already maps \"SQL Server\" to ${current:-no driver}; left as it is." \
        "Run $replace to replace it with FreeTDS" >&2
    exit 1
fi

# FreeTDS reads these only from a connection string; Sarvelo hands them over from this entry.
entry="[SQL Server]
Description = FreeTDS, for Microsoft SQL Server
Driver = $driver
TDS_Version = 7.4
ClientCharset = UTF-8
Encryption = request"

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
    exit 0
fi
chmod 644 "$updated"
if [ -w "$(dirname -- "$list")" ] && { [ ! -e "$list" ] || [ -w "$list" ]; }; then
    cp -- "$updated" "$list.new" && mv -- "$list.new" "$list"
else
    "${as_root[@]}" install -m 644 -- "$updated" "$list"
fi
echo "\"SQL Server\" now means FreeTDS ($driver) in $list"
