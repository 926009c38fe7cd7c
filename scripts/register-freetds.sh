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
# An existing entry keeps every other setting, its line order and line ends, and a symlinked
# list is written through to the file it names.
#
# Names a server whose certificate FreeTDS checks, in the user's ~/.freetds.conf:
#   register-freetds.sh --server NAME --host HOST [--port N | --instance I] [--ca-file FILE]
# writes [NAME] with the whole session encrypted and the certificate checked against FILE
# (or the system's trusted authorities) and against HOST; "SQL Server: NAME" then signs in
# through it.
set -euo pipefail

usage() {
    echo "usage: $0 [--system] [--force] [--encryption require|request]" >&2
    echo "       $0 --server NAME --host HOST [--port N | --instance I] [--ca-file FILE]" >&2
    exit 2
}

encryption_asked() {
    case "$1" in require | request) encryption=$1 ;; *) usage ;; esac
}

system=false
force=false
encryption=
server=
host=
port=
instance=
ca_file=
while [ $# -gt 0 ]; do
    case "$1" in
    --system) system=true ;;
    --force) force=true ;;
    --encryption) [ $# -ge 2 ] || usage; encryption_asked "$2"; shift ;;
    --encryption=*) encryption_asked "${1#*=}" ;;
    --server | --host | --port | --instance | --ca-file)
        [ $# -ge 2 ] || usage
        declare "$(echo "${1#--}" | tr - _)=$2"
        shift
        ;;
    *) usage ;;
    esac
    shift
done

is_freetds() { [ "$(basename -- "$1")" = libtdsodbc.so ]; }
lower() { printf '%s' "$1" | tr '[:upper:]' '[:lower:]'; }

# Edits one section of an ini-style file, every other line as it was: prints the new text and
# appends what it changed, a line each, to the file CHANGES. OPERATIONS holds a line each of
# "set<TAB>key<TAB>value" (the value replaced, or the key added at the section's end), "add"
# (added only when the section lacks the key) and "del" (the key removed). Section and key names
# are compared as FreeTDS and unixODBC compare them: without case, spaces around them ignored.
# A missing section is added at the end of the file; a file of CRLF lines gets CRLF lines.
# usage: edit_section FILE HEADER INDENT OPERATIONS CHANGES
edit_section() {
    # Through the environment, as awk -v would read a backslash in a value as an escape.
    header=$2 indent=$3 operations=$4 changes=$5 awk '
        function norm(text) {
            text = tolower(text); gsub(/[ \t]+/, " ", text); sub(/^ /, "", text); sub(/ $/, "", text)
            return text
        }
        function key_of(line) {
            if (line ~ /^[ \t]*[;#]/ || line !~ /=/) return ""
            sub(/=.*/, "", line); return norm(line)
        }
        function value_of(line) { sub(/^[^=]*=[ \t]*/, "", line); sub(/[ \t]*$/, "", line); return line }
        # Paths and names as written; these settings FreeTDS and unixODBC read without case.
        function same(key, found, wanted) {
            if (key == "encryption" || key == "check certificate hostname")
                return tolower(found) == tolower(wanted)
            return found == wanted
        }
        function emit(line) { printf "%s%s\n", line, eol }
        function flush_blanks() { printf "%s", blanks; blanks = "" }
        function add_missing(   i) {
            for (i = 1; i <= n; i++)
                if (op[i] != "del" && !(key[i] in have)) {
                    emit(indent name[i] " = " value[i]); have[key[i]] = 1
                    print "added " name[i] " = " value[i] > changes
                }
        }
        BEGIN {
            header = ENVIRON["header"]; indent = ENVIRON["indent"]; changes = ENVIRON["changes"]
            n = split(ENVIRON["operations"], lines, "\n")
            for (i = 1; i <= n; i++) {
                split(lines[i], field, "\t"); op[i] = field[1]; name[i] = field[2]
                key[i] = norm(field[2]); value[i] = field[3]; wanted[key[i]] = i
            }
            section = norm(substr(header, 2, length(header) - 2))
        }
        NR == 1 && /\r$/ { eol = "\r" }
        { sub(/\r$/, "") }
        /^[ \t]*\[/ {
            if (inside) { add_missing(); added = 1 }
            flush_blanks()
            title = $0; sub(/^[ \t]*\[/, "", title); sub(/\][ \t]*$/, "", title)
            inside = !added && norm(title) == section; found = found || inside
            emit($0); next
        }
        /^[ \t]*$/ { blanks = blanks $0 eol "\n"; next }
        inside && (k = key_of($0)) in wanted {
            i = wanted[k]; have[k] = 1
            if (op[i] == "del") { print "removed " $0 > changes; next }
            if (op[i] == "set" && !same(k, value_of($0), value[i])) {
                match($0, /^[^=]*=[ \t]*/)
                print "changed " name[i] " from " value_of($0) " to " value[i] > changes
                $0 = substr($0, 1, RLENGTH) value[i]
            }
        }
        { flush_blanks(); emit($0) }
        END {
            if (found) {
                if (inside) add_missing()
                flush_blanks(); exit
            }
            had_blank = blanks != ""
            flush_blanks()
            if (NR > 0 && !had_blank) emit("")
            emit(header)
            print "added " header > changes
            add_missing()
        }' "$1"
}

# Replaces FILE by NEW, or through a symlink the file it names, keeping its mode; a failed
# write leaves FILE as it was.
replace_file() {
    local target run=()
    target=$(readlink -f -- "$1")
    [ -w "$(dirname -- "$target")" ] || run=("${as_root[@]}")
    "${run[@]}" cp -- "$2" "$target.new"
    if [ -e "$target" ]; then
        "${run[@]}" chmod --reference="$target" -- "$target.new"
    else
        "${run[@]}" chmod 644 -- "$target.new"
    fi
    "${run[@]}" mv -- "$target.new" "$target"
}

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

# Writes OPERATIONS into the section HEADER of FILE (edit_section) and says what changed.
# usage: write_section FILE HEADER INDENT OPERATIONS CHANGED UNCHANGED (the messages, each
# followed by " in FILE")
write_section() {
    local updated changes
    updated=$(mktemp)
    changes=$(mktemp)
    # shellcheck disable=SC2064
    trap "rm -f '$updated' '$changes'" EXIT
    if [ -e "$1" ]; then edit_section "$1" "$2" "$3" "$4" "$changes" >"$updated"
    else edit_section /dev/null "$2" "$3" "$4" "$changes" >"$updated"; fi
    if [ ! -s "$changes" ]; then
        echo "$6 in $1; nothing changed"
        return
    fi
    replace_file "$1" "$updated"
    echo "$5 in $1:"
    sed 's/^/    /' "$changes"
}

if [ -n "$server$host$port$instance$ca_file" ]; then
    { [ -n "$server" ] && [ -n "$host" ] && ! $system && ! $force && [ -z "$encryption" ]; } || usage
    fail() { echo "$0: $*" >&2; exit 1; }
    # A name FreeTDS would read as another section, or the defaults of every one, is refused.
    [[ "$server" != *[][$'\n\r']* ]] || fail "a server name cannot hold [, ] or a line end: $server"
    [ "$(lower "$server")" != global ] || fail "[global] holds FreeTDS's defaults, not a server"
    [[ "$host" != *[[:space:]]* ]] || fail "a host name holds no spaces: $host"
    [ -z "$port" ] || [ -z "$instance" ] || fail "give --port or --instance, not both"
    if [ -n "$port" ]; then
        [[ "$port" =~ ^[0-9]+$ ]] && [ "$port" -ge 1 ] && [ "$port" -le 65535 ] ||
            fail "a port is a number from 1 to 65535: $port"
    fi
    [[ "$instance" != *[$'\n\r']* ]] || fail "an instance name holds no line end"
    if [ -z "$ca_file" ]; then
        ca_file=/etc/ssl/certs/ca-certificates.crt
        [ -r "$ca_file" ] || fail "the system's trusted authorities ($ca_file) are missing:" \
            "install ca-certificates, or name the server's authority with --ca-file FILE"
    fi
    [ -f "$ca_file" ] && [ -r "$ca_file" ] || fail "cannot read the certificate authority $ca_file"
    ca_file=$(realpath -s -- "$ca_file")
    # FreeTDS looks for ~/.freetds.conf in the home directory of the account, not in $HOME.
    home=$(getent passwd "$(id -u)" | cut -d: -f6)
    [ -n "$home" ] || fail "the password database names no home directory for user $(id -un)"
    operations="set"$'\t'"host"$'\t'"$host"
    [ -z "$port" ] || operations+=$'\n'"set"$'\t'"port"$'\t'"$port"$'\n'"del"$'\t'"instance"
    [ -z "$instance" ] || operations+=$'\n'"set"$'\t'"instance"$'\t'"$instance"$'\n'"del"$'\t'"port"
    operations+=$'\n'"set"$'\t'"encryption"$'\t'"require"
    operations+=$'\n'"set"$'\t'"check certificate hostname"$'\t'"yes"
    operations+=$'\n'"set"$'\t'"ca file"$'\t'"$ca_file"
    conf=$home/.freetds.conf
    write_section "$conf" "[$server]" $'\t' "$operations" \
        "[$server] written" "[$server] already says so"
    # FreeTDS reads the file FREETDSCONF names first; editing nothing there, edit_section says
    # only whether the section is missing.
    if [ -r "${FREETDSCONF:-}" ] && [ "$(readlink -f -- "$FREETDSCONF")" != "$(readlink -f -- "$conf")" ] &&
        [ -z "$(edit_section "$FREETDSCONF" "[$server]" "" "" /dev/fd/3 3>&1 >/dev/null)" ]; then
        echo "Note: FreeTDS reads $FREETDSCONF first (FREETDSCONF names it), and the [$server]" \
            "there wins over this one" >&2
    fi
    echo "Sign in with \"SQL Server: $server\"; FreeTDS then checks that the server's certificate" \
        "was issued for $host by an authority in $ca_file."
    exit 0
fi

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
# cannot speak TLS may be why it says something else. An entry that becomes FreeTDS's gets what
# FreeTDS needs from it, the whole session encrypted unless it or the user says otherwise; every
# other setting of an entry stays as the user wrote it.
tab=$'\t'
if current=$(registered "$list" driver) && is_freetds "$current"; then
    operations=
    [ -z "$encryption" ] || operations="set${tab}Encryption${tab}$encryption"
else
    # FreeTDS reads these only from a connection string; Sarvelo hands them over from this entry.
    operations="add${tab}Description${tab}FreeTDS, for Microsoft SQL Server
set${tab}Driver${tab}$driver
add${tab}TDS_Version${tab}7.4
add${tab}ClientCharset${tab}UTF-8
${encryption:+set}${encryption:-add}${tab}Encryption${tab}${encryption:-require}"
    if registered "$list" driver >/dev/null; then
        operations=${operations#*$'\n'}
    fi
fi
write_section "$list" "[SQL Server]" "" "$operations" \
    "\"SQL Server\" now means FreeTDS ($driver)" "\"SQL Server\" already means FreeTDS"
found=$(registered "$list" encryption)
if [ -z "$encryption" ] && [ "$(lower "$found")" != require ]; then
    echo "Its entry $(encryption_found "$found"). Left as it is; to encrypt the
whole session run: $command --encryption require"
fi
