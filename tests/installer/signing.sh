#!/usr/bin/env bash
# Signed as a vendor signs it, with a throwaway certificate: Uninstall.exe
# before packing, the packed installer after. Both signatures verify, and the
# signed installer installs and its signed uninstaller uninstalls, silently,
# in a Wine prefix of their own.
#   signing.sh STAGE STUB MKPACKAGE   (STAGE holds the demo payload's files/ and root/)
set -u
STAGE=$1
STUB=$2
MKPACKAGE=$3
. "$(dirname "$0")/e2elib.sh"
e2e_prefix

WORK=$WINEPREFIX/signing
mkdir -p "$WORK"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Tarrow test signing" \
  -addext "extendedKeyUsage=codeSigning" -keyout "$WORK/key.pem" -out "$WORK/cert.pem" >/dev/null 2>&1
sign() { # in out
  osslsigncode sign -certs "$WORK/cert.pem" -key "$WORK/key.pem" -h sha256 -n Tarrow -in "$1" -out "$2" >/dev/null
}
verified() { osslsigncode verify -CAfile "$WORK/cert.pem" -in "$1" >/dev/null 2>&1; }

echo "-- Uninstall.exe signed, packed, then the installer signed"
cp -r "$STAGE/files" "$STAGE/root" "$WORK/"
rm "$WORK/root/Uninstall.exe"
sign "$STAGE/root/Uninstall.exe" "$WORK/root/Uninstall.exe"
check "Uninstall.exe: signature verifies" verified "$WORK/root/Uninstall.exe"
"$MKPACKAGE" --stub "$STUB" --files "$WORK/files" --root-files "$WORK/root" --out "$WORK/Packed.exe" >/dev/null
check "packed" is_file "$WORK/Packed.exe"
mkdir -p "$C/e2e"
sign "$WORK/Packed.exe" "$C/e2e/SignedSetup.exe"
check "installer: signature verifies" verified "$C/e2e/SignedSetup.exe"

echo "-- the signed installer and uninstaller, silent"
INST=$C/Apps/Signed
log=$(log_size)
rc=$(run_line '"C:\e2e\SignedSetup.exe" /S /D=C:\Apps\Signed')
check "install exit code 0" same "$rc" 0
check "installed" eval 'is_file "$INST/Corvo.exe" && is_file "$INST/10.01.07C/setup.xml"'
check "the deployed Uninstall.exe is the signed one" cmp -s "$INST/Uninstall.exe" "$WORK/root/Uninstall.exe"
check "install log: done, no ERROR" eval 'log_since $log | grep -qF "安装完成，通知界面" && ! log_since $log | grep -q ERROR'
log=$(log_size)
rc=$(run_line '"C:\Apps\Signed\Uninstall.exe" /S')
check "uninstall exit code 0" same "$rc" 0
check "uninstall log: done, no ERROR" eval 'log_since $log | grep -qF "卸载完成" && ! log_since $log | grep -q ERROR'
check "version folder removed" absent "$INST/10.01.07C"
gone_self() { absent "$INST/Uninstall.exe" && absent "$INST/deleteSelf.bat"; }
for _ in $(seq 600); do gone_self && break; sleep 0.1; done
check "the uninstaller deleted itself" gone_self

summary
