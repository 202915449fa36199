#!/usr/bin/env bash
# From a fresh Debian 12 machine to Travesa's main bar on the demo company in
# one command: installs what the build needs, builds, prepares a demo program
# folder (the demo companies "QXV010101000", SQL Server road, and
# "QXW010101000", SAE road, set up by the configuration wizard's own setup
# with seal files made here by OpenSSL, each with an ERP of its own over the
# sqliteodbc driver, a stamping account and their fiscal regime) and starts
# Travesa on it.
#
# Usage: scripts/run-demo.sh [demo folder]       (default: build/demo)
# Environment: BUILD (build folder, default build); DEMO_NO_START=1 prepares
# the folder without starting the program.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${BUILD:-build}"
DEMO="${1:-$BUILD/demo}"

bash scripts/setup-deps.sh
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Every program and library of the suite, and the demo folder's preparer.
cmake --build "$BUILD" -j"$(nproc)" --target program_folder travesa-demo-setup

mkdir -p "$DEMO"
DEMO="$(cd "$DEMO" && pwd)"
# The data files the installation supplies (stylesheet, layouts), and the
# page backgrounds the build draws.
cp -rn data/. "$DEMO"/
cp -n "$BUILD/program/templates.xml" "$DEMO"/

SEALS="$DEMO/.sellos-demo"
(
  umask 077
  mkdir -p "$SEALS"
  [ -f "$SEALS/llave.pass" ] || openssl rand -hex 16 > "$SEALS/llave.pass"
  [ -f "$SEALS/cuenta.pass" ] || openssl rand -hex 16 > "$SEALS/cuenta.pass"
  # One seal pair per demo company, its RFC in the certificate.
  for pair in QXV010101000:30001000000500003416 QXW010101000:30001000000500003417; do
    rfc=${pair%%:*}
    number=${pair#*:}
    [ -f "$SEALS/$rfc.cer" ] && [ -f "$SEALS/$rfc.key" ] && continue
    # The certificate number is 20 digits; the serial holds their ASCII codes.
    serial=$(printf '%s' "$number" | od -An -tx1 | tr -d ' \n')
    cat > "$SEALS/openssl.cnf" <<CNF
[req]
distinguished_name = dn
x509_extensions = sello
prompt = no
[dn]
CN = EMPRESA DE DEMOSTRACION SA DE CV
O = EMPRESA DE DEMOSTRACION SA DE CV
x500UniqueIdentifier = $rfc
[sello]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, nonRepudiation
CNF
    openssl req -x509 -config "$SEALS/openssl.cnf" -newkey rsa:2048 -nodes \
      -keyout "$SEALS/llave.pem" -days 1460 -set_serial "0x$serial" \
      -outform DER -out "$SEALS/$rfc.cer" 2>/dev/null
    # The key as the tax authority hands it out: encrypted PKCS #8, DER.
    openssl pkcs8 -topk8 -in "$SEALS/llave.pem" -v2 des3 -outform DER \
      -out "$SEALS/$rfc.key" -passout "file:$SEALS/llave.pass"
    rm -f "$SEALS/llave.pem" "$SEALS/openssl.cnf"
  done
)

TRAVESA_HOME="$DEMO" "$BUILD/shell/travesa-demo-setup" "$SEALS"

echo "Carpeta de demostración lista: $DEMO"
if [ "${DEMO_NO_START:-0}" = 1 ]; then
  exit 0
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No hay pantalla gráfica; para probar sin ella: xvfb-run -a env TRAVESA_HOME=\"$DEMO\" $BUILD/program/Travesa" >&2
  exit 1
fi
TRAVESA_HOME="$DEMO" exec "$BUILD/program/Travesa"
