# The Tor runtime ships with TALVO WALLET: runtime\tor\tor.exe and
# runtime\tor\pluggable_transports\lyrebird.exe beside this script. The wallet
# runs this script only when that runtime is missing. Nothing is downloaded:
# a Tor fetched at this point could not be checked, and the Tor Project's site
# is blocked exactly where Snowflake is needed. The script only reports what
# is missing and how to get it back.
# Exit code 0 means runtime\tor is complete; anything else is a failure.

$Tor = Join-Path $PSScriptRoot 'runtime\tor\tor.exe'
$Transport = Join-Path $PSScriptRoot 'runtime\tor\pluggable_transports\lyrebird.exe'

$Missing = @($Tor, $Transport) | Where-Object { -not (Test-Path -LiteralPath $_ -PathType Leaf) }
if ($Missing.Count -eq 0) { exit 0 }

foreach ($Path in $Missing) { Write-Host "setup_tor_runtime: missing $Path" }
Write-Host 'setup_tor_runtime: the Tor runtime is part of TALVO WALLET; unpack the zip again or reinstall the program.'
exit 1
