; The per-user installer of TALVO WALLET. No administrator: everything goes to
; %LOCALAPPDATA%\Programs\TALVO WALLET, where the program's data folder beside
; it stays writable, plus a Start-menu entry and an entry in "Apps" (HKCU).
; The uninstaller removes the program and the per-user Tor copy, and leaves
; the data folder (the wallet file) where it is, saying so.
;
; makensis -DVERSION=<x.y.z> -DSTAGE=<folder with the files> -DICON=<.ico>
;          -DOUTFILE=<setup.exe> -DSIZE_KB=<installed size>
;          -DFILES=<File lines> -DUNFILES=<Delete and RMDir lines> installer.nsi
; scripts/package-windows.sh writes the two lists from the stage, so the
; uninstaller removes exactly the files the installer wrote.

Unicode true
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma
SetDateSave off

!include "MUI2.nsh"
!include "LogicLib.nsh"

!define PRODUCT "TALVO WALLET"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\TALVO WALLET"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=1033 "LegalCopyright" "MIT License"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\talvo-wallet.exe"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; Russian first: the wallet's own start language; the installer speaks the
; one that matches Windows' language, English otherwise.
!insertmacro MUI_LANGUAGE "Russian"
!insertmacro MUI_LANGUAGE "English"

LangString DATA_KEPT ${LANG_ENGLISH} "Your wallet file stays in $INSTDIR\data. Delete that folder yourself only if you no longer need it: without it, only your recovery phrase opens the wallet."
LangString DATA_KEPT ${LANG_RUSSIAN} "Файл кошелька остаётся в $INSTDIR\data. Удалите эту папку сами, только если она больше не нужна: без неё кошелёк откроет лишь фраза восстановления."

Section "install"
  SetOutPath "$INSTDIR"
  !include "${FILES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\talvo-wallet.exe" "" "$INSTDIR\talvo-wallet.exe" 0
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "TALVO WALLET developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\talvo-wallet.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

Section "Uninstall"
  !include "${UNFILES}"
  Delete "$INSTDIR\uninstall.exe"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; The copy Tor runs from, and its state: made again at the next start.
  RMDir /r "$LOCALAPPDATA\TALVO_WALLET\tor8"
  RMDir "$LOCALAPPDATA\TALVO_WALLET"
  ${If} ${FileExists} "$INSTDIR\data\*.*"
    DetailPrint "$(DATA_KEPT)"
    MessageBox MB_OK|MB_ICONINFORMATION "$(DATA_KEPT)" /SD IDOK
  ${EndIf}
  RMDir "$INSTDIR"
SectionEnd
