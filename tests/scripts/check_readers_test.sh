#!/usr/bin/env bash
# The raw-reader check passes the real tree and a small clean one (raw
# reads only in the bytes and platform layers and the allowed console
# read), and fails the small tree with each planted raw read (fread into a
# value or a buffer, memcpy in or out of a value, bytes shifted together by
# hand, line and formatted reads), naming the site.
source "$(dirname "$0")/expect.sh" "$@"
plant() {
  rm -rf "$tmp"/*
  mkdir -p "$tmp"/outside/bytes/src "$tmp"/outside/platform/src "$tmp"/scene/src "$tmp"/tools/installer
  printf 'void f(std::FILE* f) { int x; std::fread(&x, 4, 1, f); }\n' > "$tmp"/outside/bytes/src/bytes.cpp
  printf 'void g(std::FILE* f) { char b[8]; std::fgets(b, 8, f); }\n' > "$tmp"/outside/platform/src/files.cpp
  mkdir -p "$tmp"/outside/bytes/include/kvo
  printf 'template <typename U> void storeLe(void* p, U v) { std::memcpy(p, &v, sizeof v); }\n' \
    > "$tmp"/outside/bytes/include/kvo/bytes.h
  printf 'int h(const std::string& s) { kvo::ByteReader in(s); return in.i32(); }\n' > "$tmp"/scene/src/a.cpp
  # Shifts and copies that are not bytes of a buffer put together.
  printf 'int k(int bits, char* out, const char* in) { std::memcpy(out, in, 4); return bits << 8 | f(x) << 16; }\n' \
    > "$tmp"/scene/src/b.cpp
  printf 'void p() { std::string l; std::getline(std::cin, l); }\n' > "$tmp"/tools/installer/trainer_password.cpp
}

expect 0 "the source tree" "$tree"
plant
expect 0 "a clean tree (raw reads only in the bytes and platform layers, the allowed console read)" "$tmp"
for raw in 'std::fread(&x, 4, 1, f);' 'fread (&x, 4, 1, f);' 'std::fread(buf, 1, sizeof buf, f);' \
           'while ((n = fread (chunk, 1, 64, f)) > 0) {}' 'std::memcpy(&v, p, 4);' 'std::memcpy(p, &v, sizeof v);' \
           'memcpy(b + 4 * i, & v, 4);' 'int t = p[1] << 8 | p[2];' 'unsigned u = static_cast<unsigned>(b[i + 3])<<24;' \
           'std::fgets(b, 8, f);' 'std::getline(in, line);' 'std::fscanf(f, "%d", &v);'; do
  plant
  printf 'void r() { %s }\n' "$raw" > "$tmp"/scene/src/raw.cpp
  expect 1 "planted $raw" "$tmp"
done
plant
printf 'void q() { std::string l; std::getline(std::cin, l); }\n' > "$tmp"/tools/installer/other.cpp
expect 1 "the allowed call in a file the allow-list does not name" "$tmp"
plant
printf 'int v; std::memcpy(&v, p, 4);\n' > "$tmp"/scene/src/raw.h
out=$("$check" "$tmp" 2>&1)
if [[ $out != *"scene/src/raw.h:1:"* ]]; then echo "FAIL: the site is not named: $out"; fails=$((fails + 1)); else echo "ok: the site is named"; fi
exit $(( fails > 0 ))
