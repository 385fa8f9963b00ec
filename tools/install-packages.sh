#!/usr/bin/env bash
# Installs every Debian 12 package that the build and the tests need (run as root).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
xargs apt-get install -y --no-install-recommends < "$here/packages.txt"
