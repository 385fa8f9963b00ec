#!/usr/bin/env bash
# Installs the Debian 12 packages of a list (default: what the build and the tests need); run as root.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
list=${1:-"$here/packages.txt"}
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
xargs apt-get install -y --no-install-recommends < "$list"
