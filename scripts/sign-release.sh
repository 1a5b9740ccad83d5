#!/usr/bin/env bash
# usage: scripts/sign-release.sh RELEASE.exe OUT.exe CERTDIR
#
# Signs a release (the installer stub with its tournament appended) with
# Authenticode, as a publisher would, but with a self-made test certificate:
# the signature goes behind the payload as the PE certificate table, and the
# installer's payload then ends where that table begins. Sign the release,
# never the stub (a signed stub breaks the image-size rule).
#
# The first run makes the certificate and its key in CERTDIR (RSA 2048, "CN=
# Kordalia test publisher", code signing, 10 years, no passphrase) and later
# runs reuse them. OUT.exe is written in one step, once the signature
# verifies against that certificate: it is either the signed release or
# untouched. OUT.exe may be RELEASE.exe itself.
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 RELEASE.exe OUT.exe CERTDIR" >&2
  exit 2
fi
release=$1 out=$2 certdir=$3
[ -f "$release" ] || { echo "$0: $release: no such file" >&2; exit 1; }
for tool in openssl osslsigncode; do
  command -v "$tool" >/dev/null || { echo "$0: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

mkdir -p "$certdir"
cert="$certdir/test-publisher.crt"
key="$certdir/test-publisher.key"

# Made once, under a lock so that runs side by side never pair one run's key
# with another's certificate.
(
  flock 9
  if [ ! -s "$cert" ] || [ ! -s "$key" ]; then
    tmp=$(mktemp -d "$certdir/.new.XXXXXX")
    openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 3650 \
      -subj "/CN=Kordalia test publisher" \
      -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
      -keyout "$tmp/key" -out "$tmp/crt" 2>"$tmp/log" || { cat "$tmp/log" >&2; rm -rf "$tmp"; exit 1; }
    chmod 600 "$tmp/key"
    mv "$tmp/key" "$key"
    mv "$tmp/crt" "$cert"
    rm -rf "$tmp"
  fi
) 9>"$certdir/.lock"

partial="$out.signing.$$"
trap 'rm -f "$partial"' EXIT
rm -f "$partial"
osslsigncode sign -certs "$cert" -key "$key" -n "Kordalia test release" -in "$release" -out "$partial" >/dev/null
# The signature must verify against the test certificate (no other authority
# knows it, so a plain verify fails on the chain).
if ! log=$(osslsigncode verify -CAfile "$cert" -in "$partial" 2>&1); then
  printf '%s\n' "$log" >&2
  echo "$0: the signed file does not verify" >&2
  exit 1
fi
mv -f "$partial" "$out"
echo "signed $out with $cert"
