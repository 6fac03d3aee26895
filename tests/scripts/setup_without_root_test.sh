#!/usr/bin/env bash
# scripts/setup run by a user who is not root (run as "nobody" when the test runs as root):
# packages are installed through sudo, which resets the environment as the real one does;
# the Dear ImGui fetch runs as the user; a second run does nothing. sudo, apt-get and
# dpkg-query are local stand-ins that log their calls, so nothing is installed or downloaded.
set -euo pipefail
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
sandbox=$(mktemp -d)
trap 'rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox/repo/scripts" "$sandbox/bin" "$sandbox/state"
cp "$source_dir/scripts/setup" "$sandbox/repo/scripts/"
log=$sandbox/state/log
installed=$sandbox/state/installed
touch "$log" "$installed"

cat > "$sandbox/bin/sudo" <<EOF
#!/bin/bash
echo "sudo \$*" >> "$log"
exec env -i PATH="\$PATH" "\$@"
EOF

cat > "$sandbox/bin/dpkg-query" <<EOF
#!/bin/bash
package=\${!#}
grep -qx "\$package" "$installed" && echo "install ok installed"
EOF

# update writes into the lists folder it is given; source leaves a source archive holding
# a 1.92 imgui.h in the working folder; install records its packages as installed.
cat > "$sandbox/bin/apt-get" <<EOF
#!/bin/bash
set -e
echo "apt-get as \$(id -u) DEBIAN_FRONTEND=\${DEBIAN_FRONTEND:-} \$*" >> "$log"
lists=""
for argument in "\$@"; do
  case "\$argument" in Dir::State::Lists=*) lists=\${argument#Dir::State::Lists=} ;; esac
done
case " \$* " in
  *" update "*) [ -z "\$lists" ] || touch "\$lists/Release" ;;
  *" source "*)
    mkdir -p imgui-1.92.2b
    printf '#define IMGUI_VERSION       "1.92.2b"\n#define IMGUI_VERSION_NUM   19222\n' > imgui-1.92.2b/imgui.h
    tar -czf imgui_1.92.2b+dfsg.orig.tar.gz imgui-1.92.2b
    rm -r imgui-1.92.2b ;;
  *" install "*)
    for argument in "\$@"; do
      case "\$argument" in -*|install) ;; *) echo "\$argument" >> "$installed" ;; esac
    done ;;
esac
EOF
chmod 755 "$sandbox/bin/"*

run_setup() {
  local path="$sandbox/bin:/usr/local/bin:/usr/bin:/bin"
  if [ "$(id -u)" -eq 0 ]; then
    setpriv --reuid=nobody --regid=nogroup --clear-groups \
      env -i PATH="$path" HOME="$sandbox" TMPDIR="$sandbox" bash "$sandbox/repo/scripts/setup"
  else
    env -i PATH="$path" HOME="$sandbox" TMPDIR="$sandbox" bash "$sandbox/repo/scripts/setup"
  fi
}

fail() {
  echo "FAILED: $1" >&2
  echo "--- calls ---" >&2
  cat "$log" >&2
  exit 1
}

[ "$(id -u)" -ne 0 ] || chown -R nobody:nogroup "$sandbox"
run_setup > "$sandbox/state/first.out" 2>&1 || { cat "$sandbox/state/first.out" >&2; fail "setup failed"; }
user=$(sed -n 's/^apt-get as \([0-9]*\) .*/\1/p' "$log" | sort -u)
[ -n "$user" ] && [ "$user" != 0 ] || fail "apt-get should always have run as the same user, not root"
[ "$(grep -c '^sudo ' "$log")" -eq 2 ] || fail "exactly the update and the install go through sudo"
grep -q "^sudo apt-get update -q$" "$log" || fail "the package lists are updated through sudo"
grep -q "^apt-get as $user DEBIAN_FRONTEND=noninteractive install -y -q --no-install-recommends .*libsdl2-dev" "$log" ||
  fail "the install gets DEBIAN_FRONTEND=noninteractive through sudo"
grep -q "^apt-get as $user DEBIAN_FRONTEND= -q -o Dir::Etc::sourcelist=.* update$" "$log" ||
  fail "the source lists are fetched by the user"
grep -q "^apt-get as $user DEBIAN_FRONTEND= -q -o .* source --download-only imgui$" "$log" ||
  fail "the source package is downloaded by the user"
grep -q '^#define IMGUI_VERSION_NUM   19222$' "$sandbox/repo/third_party/imgui/imgui.h" ||
  fail "the source is in third_party/imgui"

calls=$(wc -l < "$log")
run_setup > "$sandbox/state/second.out" 2>&1 || { cat "$sandbox/state/second.out" >&2; fail "second setup failed"; }
[ "$(wc -l < "$log")" -eq "$calls" ] || fail "a second run should do nothing"
[ ! -s "$sandbox/state/second.out" ] || fail "a second run should say nothing: $(cat "$sandbox/state/second.out")"
