#!/bin/sh
# The two tools every make target needs, which a minimal Debian image lacks; run as root. README's
# first step shows this line as it stands, and the roots of scripts/debian-root.sh run this file.
set -eu
apt-get update && apt-get install -y make git
