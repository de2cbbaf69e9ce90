#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, where they are missing.
set -euo pipefail

packages=(g++ clang lld libclang-rt-14-dev cmake make libboost-dev rapidjson-dev nlohmann-json3-dev libfmt-dev libgtest-dev libgmock-dev
          googletest libbenchmark-dev)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
