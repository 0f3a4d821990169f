#!/bin/sh
# Installs the stand-in Palm Desktop into an existing Wine prefix: its folder with
# InstAide.dll and users.txt, each user's directory with its "install" folder, and the
# registry value the installer reads. Uses the prefix's wineserver if one is running.
set -eu

usage() {
    cat >&2 <<'EOF'
usage: install_palm_desktop.sh [--folder 'C:\Palm'] [--no-install-folder]
                               <wineprefix> <InstAide.dll> [<user-name>=<directory> ...]
  <directory> is a Windows path on drive C (C:\Palm\Ann), placed inside the prefix, or an
  absolute path on this machine (/tmp/ann), which Wine reaches through drive Z.
  --no-install-folder  write users.txt but make no user directory or "install" folder.
  With no users, the stand-in reports none.
EOF
    exit 2
}

fail() {
    echo "install_palm_desktop.sh: $*" >&2
    exit 1
}

# Maps a Windows path on drive C to its place inside the prefix; empty for other paths.
drive_c_path() {
    case $1 in
    [Cc]:[\\/]*)
        printf '%s/drive_c/%s\n' "$prefix" \
            "$(printf '%s' "${1#??}" | sed 's|^[\\/]*||; s|\\|/|g')" ;;
    *) echo ;;
    esac
}

folder='C:\Palm'
make_folders=yes
while [ $# -gt 0 ]; do
    case $1 in
    --folder) [ $# -ge 2 ] || usage; folder=$2; shift 2 ;;
    --no-install-folder) make_folders=no; shift ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
    esac
done
[ $# -ge 2 ] || usage
prefix=$1 dll=$2
shift 2

[ -d "$prefix/drive_c" ] || fail "$prefix is not a Wine prefix (no drive_c); run wineboot -i first"
[ -f "$dll" ] || fail "no library at $dll"
prefix=$(cd "$prefix" && pwd)
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES='mscoree=d;mshtml=d'

# Palm Desktop's folder ends without a separator: the installer appends "\InstAide.dll".
folder=$(printf '%s' "$folder" | sed 's|[\\/]*$||')
palm=$(drive_c_path "$folder")
[ -n "$palm" ] || fail "the Palm Desktop folder must be on drive C: $folder"

tab=$(printf '\t')
# Sets name, directory (as Windows sees it) and place (as this machine does) for one
# <user-name>=<directory> argument, or fails.
resolve_user() {
    name=${1%%=*} directory=${1#*=}
    [ "$name" != "$1" ] && [ -n "$name" ] && [ -n "$directory" ] ||
        fail "a user is <name>=<directory>, not: $1"
    case $name$directory in *"$tab"*) fail "no TAB allowed in: $1" ;; esac
    case $name in '#'*) fail "a user name cannot start with #: $name" ;; esac
    place=$(drive_c_path "$directory")
    case $directory in
    /*) place=$directory directory=$(winepath -w "$place") ;;
    esac
    [ -n "$place" ] || fail "a user directory is a path on drive C or an absolute one: $directory"
    directory=$(printf '%s' "$directory" | sed 's|[\\/]*$||')
}

# Every argument is checked before the prefix is touched.
for user in "$@"; do
    resolve_user "$user"
done

mkdir -p "$palm"
cp "$dll" "$palm/InstAide.dll"
users="$palm/users.txt.tmp"
printf '# Palm Desktop users: name, TAB, directory. Written by install_palm_desktop.sh.\r\n' > "$users"
for user in "$@"; do
    resolve_user "$user"
    [ "$make_folders" = no ] || mkdir -p "$place/install"
    printf '%s\t%s\r\n' "$name" "$directory" >> "$users"
    printf 'user %s: %s (%s)\n' "$name" "$directory" "$place"
done
mv "$users" "$palm/users.txt"

wine reg add 'HKCU\Software\U.S. Robotics\Pilot Desktop\Core' /v Path /t REG_SZ \
    /d "$folder" /f > /dev/null || fail "could not set the registry value Path"
printf 'Palm Desktop stand-in installed in %s (%s)\n' "$palm" "$folder"
