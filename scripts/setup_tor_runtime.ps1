# Installs the Tor runtime for the Windows build into runtime\tor beside this
# script: tor.exe with pluggable_transports\lyrebird.exe next to it.
#
# It downloads one pinned Tor Expert Bundle for Windows x86-64 from the Tor
# Project over HTTPS and unpacks it only when its SHA-256 matches the pinned
# value; nothing else that was downloaded is ever used.
# Exit code 0 means runtime\tor is in place; anything else is a failure.

# The pinned bundle. Before changing it, take the archive's hash from the
# release's sha256sums-signed-build.txt after checking that file's signature
# (Tor Browser Developers signing key EF6E286DDA85EA2A4BA7DE684E2C6E8793298290).
# NOTE: this hash was not checked against the signed list when it was pinned;
# confirm it before a release.
$BundleVersion = '15.0.4'
$BundleName = "tor-expert-bundle-windows-x86_64-$BundleVersion.tar.gz"
$BundleUrl = "https://archive.torproject.org/tor-package-archive/torbrowser/$BundleVersion/$BundleName"
$BundleSha256 = 'CCE12F8097B1657B56E22EC54CBED4B57FD5F8FF97CC426C21EBD5CC15173924'

$ErrorActionPreference = 'Stop'
$ProgressPreference = 'SilentlyContinue'  # the progress bar slows the download a lot
[Net.ServicePointManager]::SecurityProtocol = [Net.SecurityProtocolType]::Tls12

$Runtime = Join-Path $PSScriptRoot 'runtime'
$Target = Join-Path $Runtime 'tor'
$Work = Join-Path ([IO.Path]::GetTempPath()) ('talvo-tor-' + [Guid]::NewGuid().ToString('N'))

function Say([string] $Text) { Write-Host "setup_tor_runtime: $Text" }

$Status = 1
try {
    New-Item -ItemType Directory -Path $Work | Out-Null
    $Archive = Join-Path $Work $BundleName
    Say "downloading $BundleUrl"
    Invoke-WebRequest -Uri $BundleUrl -OutFile $Archive -UseBasicParsing

    $Actual = (Get-FileHash -Algorithm SHA256 -Path $Archive).Hash
    if ($Actual -ne $BundleSha256) {
        throw "refusing ${BundleName}: SHA-256 $Actual does not match the pinned $BundleSha256"
    }

    $Unpacked = Join-Path $Work 'unpacked'
    New-Item -ItemType Directory -Path $Unpacked | Out-Null
    $Tar = Join-Path $env:SystemRoot 'System32\tar.exe'
    & $Tar -xzf $Archive -C $Unpacked
    if ($LASTEXITCODE -ne 0) { throw "tar exited with $LASTEXITCODE" }

    $Unpacked = Join-Path $Unpacked 'tor'
    if (-not (Test-Path -PathType Leaf (Join-Path $Unpacked 'tor.exe')) -or
        -not (Test-Path -PathType Leaf (Join-Path $Unpacked 'pluggable_transports\lyrebird.exe'))) {
        throw 'the bundle lacks tor\tor.exe or tor\pluggable_transports\lyrebird.exe'
    }

    New-Item -ItemType Directory -Force -Path $Runtime | Out-Null
    $Staging = Join-Path $Runtime 'tor.new'
    if (Test-Path $Staging) { Remove-Item -Recurse -Force $Staging }
    Copy-Item -Recurse -Path $Unpacked -Destination $Staging
    if (Test-Path $Target) { Remove-Item -Recurse -Force $Target }
    Rename-Item -Path $Staging -NewName 'tor'
    Say "Tor runtime installed in $Target"
    $Status = 0
}
catch {
    Say "failed: $($_.Exception.Message)"
    $Status = 1
}
finally {
    if (Test-Path $Work) { Remove-Item -Recurse -Force $Work -ErrorAction SilentlyContinue }
}
exit $Status
