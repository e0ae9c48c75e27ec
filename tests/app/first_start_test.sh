#!/usr/bin/env bash
# First start in an empty folder: the program writes Language/cn.ini beside itself and nothing else.
set -u
exe=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$exe" "$dir/"
export XDG_CONFIG_HOME="$dir/config"
unset TAVREL_HOME
timeout 3 "$dir/$(basename "$exe")" >/dev/null 2>&1
fail() { echo "FAIL: $*"; exit 1; }
f="$dir/Language/cn.ini"
[ -f "$f" ] || fail "no Language/cn.ini"
[ "$(head -c 2 "$f" | od -An -tx1 | tr -d ' ')" = "fffe" ] || fail "cn.ini does not start with FF FE"
text=$(iconv -f UTF-16 -t UTF-8 "$f") || fail "cn.ini is not UTF-16LE"
printf '%s' "$text" | grep -q $'^\[Setting\]\r$' || fail "no [Setting] line with CR LF"
printf '%s' "$text" | grep -q $'^Language=简体中文\r$' || fail "no Language=简体中文"
printf '%s' "$text" | grep -q $'^IDS_SUCC= 成功\r$' || fail "no IDS_SUCC= 成功"
[ "$(printf '%s' "$text" | grep -c $'[^\r]$')" = 0 ] || fail "a line without CR LF"
[ ! -e "$dir/CfgFiles" ] || fail "CfgFiles was created"
echo "first start: ok"
