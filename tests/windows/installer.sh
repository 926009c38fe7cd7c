# Sourced by the installer's tests after desktop.sh: Windows Installer in the caller's Wine
# prefix, and what the package leaves in it.

# A new prefix as desktop_new_prefix makes it, whose Wine makes no menu entries on this machine
# for the shortcuts a package installs.
installer_new_prefix() {
    desktop_new_prefix "$1"
    export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"
}

# msiexec ACTION PACKAGE, without a window; the status is msiexec's.
installer_run() {
    "$desktop_wine" msiexec "$1" "$(installer_windows_path "$2")" /qn >>"$desktop_dir/msiexec.log" 2>&1
}

installer_windows_path() {
    "$desktop_wine" winepath -w "$1" 2>/dev/null | tr -d '\r'
}

installer_unix_path() {
    "$desktop_wine" winepath -u "$1" 2>/dev/null | tr -d '\r'
}

# Each file below a folder with its checksum, so that a file changed counts as well as one made.
installer_contents() {
    (cd "$1" && find . -type f -exec md5sum {} + | LC_ALL=C sort -k 2)
}

installer_folder() {
    installer_unix_path 'C:\Program Files\Sarvelo'
}

# The entries under "Apps" that are Sarvelo's, one line each: key, version, publisher.
installer_entries() {
    "$desktop_wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s \
        2>/dev/null | tr -d '\r' | awk '
        /^HKEY_/ { if (name == "Sarvelo") print key "|" version "|" publisher
                   key = $0; name = version = publisher = "" }
        $1 == "DisplayName" { name = substr($0, index($0, "REG_SZ") + 10) }
        $1 == "DisplayVersion" { version = substr($0, index($0, "REG_SZ") + 10) }
        $1 == "Publisher" { publisher = substr($0, index($0, "REG_SZ") + 10) }
        END { if (name == "Sarvelo") print key "|" version "|" publisher }'
}

# A value of a key, as reg.exe prints it.
installer_value() {
    "$desktop_wine" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
        sed -n "s/^ *$2 *REG_[A-Z_]*SZ *//p"
}

# What an entry's Uninstall under "Apps" runs, with no window: its UninstallString and /qn.
installer_uninstall_entry() {
    local command
    command=$(installer_value "$1" UninstallString)
    [ -n "$command" ] || { echo "no UninstallString under $1" >&2; return 1; }
    # Unquoted: the command is a program and its arguments, MsiExec.exe /X{…}.
    "$desktop_wine" $command /qn >>"$desktop_dir/msiexec.log" 2>&1
}

# The icon Windows shows for each installed Sarvelo product, as a Windows path.
installer_product_icons() {
    "$desktop_wine" reg query 'HKLM\Software\Classes\Installer\Products' /s 2>/dev/null |
        tr -d '\r' | awk '
        /^HKEY_/ { if (name == "Sarvelo") print icon; name = icon = "" }
        $1 == "ProductName" { name = substr($0, index($0, "REG_SZ") + 10) }
        $1 == "ProductIcon" { icon = substr($0, index($0, "REG_SZ") + 10) }
        END { if (name == "Sarvelo") print icon }'
}

# The Start menu shortcuts named Sarvelo, of every user and of all users: Windows puts a
# per-machine package's into all users' Start menu, Wine 8.0 into the installing user's.
installer_shortcuts() {
    find "$WINEPREFIX/drive_c" -path '*/Start Menu/Programs/*' -iname 'Sarvelo.lnk' 2>/dev/null
}

# The whole registry as text, for a search: HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER.
installer_registry() {
    local root
    for root in HKLM HKCU; do
        rm -f "$desktop_dir/registry.reg"
        "$desktop_wine" regedit /E "$(installer_windows_path "$desktop_dir")\\registry.reg" \
            "$([ $root = HKLM ] && echo HKEY_LOCAL_MACHINE || echo HKEY_CURRENT_USER)" \
            >/dev/null 2>&1
        iconv -f UTF-16LE -t UTF-8 "$desktop_dir/registry.reg" | tr -d '\r'
    done
}
