#!/usr/bin/env bash
# First start in an empty folder: a portable copy writes Language/cn.ini beside itself and nothing
# else; an installed copy (no `portable` file beside it) writes it into the user's XDG data folder
# and nothing beside itself.
set -u
exe=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
check_language_file() {
  local f=$1
  [ -f "$f" ] || fail "no $f"
  [ "$(head -c 2 "$f" | od -An -tx1 | tr -d ' ')" = "fffe" ] || fail "cn.ini does not start with FF FE"
  text=$(iconv -f UTF-16 -t UTF-8 "$f") || fail "cn.ini is not UTF-16LE"
  printf '%s' "$text" | grep -q $'^\[Setting\]\r$' || fail "no [Setting] line with CR LF"
  printf '%s' "$text" | grep -q $'^Language=简体中文\r$' || fail "no Language=简体中文"
  printf '%s' "$text" | grep -q $'^IDS_SUCC= 成功\r$' || fail "no IDS_SUCC= 成功"
  [ "$(printf '%s' "$text" | grep -c $'[^\r]$')" = 0 ] || fail "a line without CR LF"
}
unset TAVREL_HOME XDG_DATA_HOME

mkdir "$dir/portable"
cp "$exe" "$dir/portable/"
touch "$dir/portable/portable"
XDG_CONFIG_HOME="$dir/config" timeout 3 "$dir/portable/$(basename "$exe")" >/dev/null 2>&1
check_language_file "$dir/portable/Language/cn.ini"
[ ! -e "$dir/portable/CfgFiles" ] || fail "CfgFiles was created"

mkdir -p "$dir/installed/bin" "$dir/home"
cp "$exe" "$dir/installed/bin/"
env -u XDG_CONFIG_HOME HOME="$dir/home" timeout 3 "$dir/installed/bin/$(basename "$exe")" >/dev/null 2>&1
check_language_file "$dir/home/.local/share/tavrel/Language/cn.ini"
[ "$(find "$dir/installed" -mindepth 1 | wc -l)" = 2 ] || fail "files beside the installed program: $(find "$dir/installed")"
[ ! -e "$dir/home/.config/tavrel/CfgFiles" ] || fail "CfgFiles was created"
echo "first start: ok"
