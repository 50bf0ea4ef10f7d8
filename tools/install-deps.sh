#!/bin/sh
# Installs what building and testing need on Debian (run as root).
set -e
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
$SUDO apt-get update
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y \
  g++ cmake ninja-build python3 libgtest-dev libcli11-dev \
  gcc-arm-none-eabi binutils-arm-none-eabi libunicorn-dev libmpfr-dev llvm
