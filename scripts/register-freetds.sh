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
# through it. A name or value FreeTDS would cut or not match is refused, writing nothing.
set -euo pipefail

usage() {
    echo "usage: $0 [--system] [--force] [--encryption require|request]" >&2
    echo "       $0 --server NAME --host HOST [--port N | --instance I] [--ca-file FILE]" >&2
    exit 2
}

encryption_asked() {
    case "$1" in require | request) encryption=$1 ;; *) usage ;; esac
}

arguments=("$@")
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

# Edits one section of a driver list, every other line as it was: prints the new text and
# appends what it changed, a line each, to the file CHANGES. OPERATIONS holds a line each of
# "set<TAB>key<TAB>value" (the value replaced, or the key added at the section's end), "add"
# (added only when the section lacks the key). Headers are read as unixODBC reads them: from
# "[" to the first "]", blanks around the name dropped, ASCII letters without case; keys without
# case, blanks around them ignored. A missing section is added at the end of the file; each line
# keeps its own line end, and an added line takes the first line's.
# usage: edit_section FILE NAME OPERATIONS CHANGES
edit_section() {
    # Through the environment, as awk -v would read a backslash in a value as an escape; in the
    # C locale tolower() changes ASCII letters only, as unixODBC's does.
    name=$2 operations=$3 changes=$4 LC_ALL=C awk '
        function norm(text) {
            text = tolower(text); gsub(/[ \t]+/, " ", text); sub(/^ /, "", text); sub(/ $/, "", text)
            return text
        }
        function key_of(line) {
            if (line ~ /^[ \t]*[;#]/ || line !~ /=/) return ""
            sub(/=.*/, "", line); return norm(line)
        }
        function section_of(line) {
            if (line !~ /^[ \t]*\[/) return ""
            sub(/^[ \t]*\[/, "", line); sub(/\].*/, "", line); gsub(/^[ \t]+|[ \t]+$/, "", line)
            return "[" tolower(line)
        }
        function value_of(line) { sub(/^[^=]*=[ \t]*/, "", line); sub(/[ \t]*$/, "", line); return line }
        # Paths as written; FreeTDS reads its encryption without case.
        function same(key, found, wanted) {
            if (key == "encryption") return tolower(found) == tolower(wanted)
            return found == wanted
        }
        function emit(line, end) { printf "%s%s\n", line, end }
        function flush_blanks() { printf "%s", blanks; blanks = "" }
        function add_missing(   i) {
            for (i = 1; i <= n; i++)
                if (!(key[i] in have)) {
                    emit(name[i] " = " value[i], eol); have[key[i]] = 1
                    print "added " name[i] " = " value[i] > changes
                }
        }
        BEGIN {
            changes = ENVIRON["changes"]
            section = "[" tolower(ENVIRON["name"]); header = "[" ENVIRON["name"] "]"
            n = split(ENVIRON["operations"], lines, "\n")
            for (i = 1; i <= n; i++) {
                split(lines[i], field, "\t"); op[i] = field[1]; name[i] = field[2]
                key[i] = norm(field[2]); value[i] = field[3]; wanted[key[i]] = i
            }
        }
        NR == 1 && /\r$/ { eol = "\r" }
        { own = ""; if (sub(/\r$/, "")) own = "\r" }
        (title = section_of($0)) != "" {
            if (inside) { add_missing(); added = 1 }
            flush_blanks()
            inside = !added && title == section; found = found || inside
            emit($0, own); next
        }
        /^[ \t]*$/ { blanks = blanks $0 own "\n"; next }
        inside && (k = key_of($0)) in wanted {
            i = wanted[k]; have[k] = 1
            if (op[i] == "set" && !same(k, value_of($0), value[i])) {
                match($0, /^[^=]*=[ \t]*/)
                print "changed " name[i] " from " value_of($0) " to " value[i] > changes
                $0 = substr($0, 1, RLENGTH) value[i]
            }
        }
        { flush_blanks(); emit($0, own) }
        END {
            if (found) {
                if (inside) add_missing()
                flush_blanks(); exit
            }
            had_blank = blanks != ""
            flush_blanks()
            if (NR > 0 && !had_blank) emit("", eol)
            emit(header, eol)
            print "added " header > changes
            add_missing()
        }' "$1"
}

# Replaces FILE by NEW, or through a symlink the file it names, keeping its mode: through a
# temporary file of an unpredictable name beside it, removed when the copy fails, so that a
# failed write leaves FILE as it was. Only a --system run writes as root through sudo.
replace_file() {
    local target folder temporary run=()
    target=$(readlink -f -- "$1") || fail "cannot write $1: its folder is missing"
    folder=$(dirname -- "$target")
    if [ ! -w "$folder" ]; then
        $system || fail "cannot write $folder, which holds $target"
        run=("${as_root[@]}")
    fi
    temporary=$("${run[@]}" mktemp -- "$target.XXXXXXXXXX") || fail "cannot write in $folder"
    if ! { "${run[@]}" cp -- "$2" "$temporary" &&
        if [ -e "$target" ]; then "${run[@]}" chmod --reference="$target" -- "$temporary"
        else "${run[@]}" chmod 644 -- "$temporary"; fi &&
        "${run[@]}" mv -- "$temporary" "$target"; }; then
        "${run[@]}" rm -f -- "$temporary"
        fail "could not write $target; it is as it was"
    fi
}

fail() { echo "$0: $*" >&2; exit 1; }

# Writes OPERATIONS into the section NAME of FILE (edit_section) and says what changed.
# usage: write_section FILE NAME OPERATIONS CHANGED UNCHANGED (the messages, each followed by
# " in FILE")
write_section() {
    local updated changes
    updated=$(mktemp)
    changes=$(mktemp)
    # shellcheck disable=SC2064
    trap "rm -f '$updated' '$changes'" EXIT
    if [ -e "$1" ]; then edit_section "$1" "$2" "$3" "$changes" >"$updated"
    else edit_section /dev/null "$2" "$3" "$changes" >"$updated"; fi
    if [ ! -s "$changes" ]; then
        echo "$5 in $1; nothing changed"
        return
    fi
    replace_file "$1" "$updated"
    echo "$4 in $1:"
    sed 's/^/    /' "$changes"
}

# The --server form is a command built from Sarvelo's own sources, which read freetds.conf as
# FreeTDS does: installed beside Sarvelo, or in the build folder of this source tree.
if [ -n "$server$host$port$instance$ca_file" ]; then
    { [ -n "$server" ] && [ -n "$host" ] && ! $system && ! $force && [ -z "$encryption" ]; } || usage
    here=$(dirname -- "$(readlink -f -- "$0")")
    build=${BUILD_DIR:-build}
    [[ "$build" == /* ]] || build=$here/../$build
    for named in "$here/../libexec/sarvelo/register-freetds-server" \
        "$build/register-freetds-server"; do
        [ ! -x "$named" ] || exec -a "$0" "$named" "${arguments[@]}"
    done
    fail "the command that writes freetds.conf is missing: build it with scripts/build.sh"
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
# Section and key names are compared as unixODBC compares them: the header from "[" to the
# first "]", ASCII letters without case.
registered() {
    [ -f "$1" ] || return 1
    LC_ALL=C awk -v key="$2" '
        /^[ \t]*\[/ {
            name = tolower($0); sub(/^[ \t]*\[/, "", name); sub(/\].*/, "", name)
            gsub(/^[ \t]+|[ \t\r]+$/, "", name)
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
write_section "$list" "SQL Server" "$operations" \
    "\"SQL Server\" now means FreeTDS ($driver)" "\"SQL Server\" already means FreeTDS"
found=$(registered "$list" encryption)
if [ -z "$encryption" ] && [ "$(lower "$found")" != require ]; then
    echo "Its entry $(encryption_found "$found"). Left as it is; to encrypt the
whole session run: $command --encryption require"
fi
