; The Windows installer of Tessellog (NSIS 3): both programs for all users,
; a Start-menu entry, logs (.bin) offered to Tessellog, and an uninstaller
; that leaves nothing but the users' settings.
;
;   makensis -DVERSION=2.2 -DPROGRAMS=DIR -DOUTFILE=setup.exe tessellog.nsi
;
; DIR holds tessellog.exe and tessellog-convert.exe. /S installs and
; uninstalls silently.
; A 64-bit installer for 64-bit programs (and for a Wine without 32-bit
; support); it writes the 64-bit view of the registry.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "LogicLib.nsh"

!define PRODUCT "Tessellog"
!define PUBLISHER "Brindlework"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tessellog"
!define PROG_ID "Brindlework.Tessellog.Log"
; Where the programs are listed for "Open with".
!define APP_KEY "Software\Classes\Applications\tessellog.exe"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"

!define MUI_ICON "${PROGRAMS}\tessellog.ico"
!define MUI_UNICON "${PROGRAMS}\tessellog.ico"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "German"

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "Tessellog"
  SetOutPath "$INSTDIR"
  File "${PROGRAMS}\tessellog.exe"
  File "${PROGRAMS}\tessellog-convert.exe"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortCut "$SMPROGRAMS\Tessellog.lnk" "$INSTDIR\tessellog.exe" "" \
    "$INSTDIR\tessellog.exe" 0

  ; Logs: a file type of our own. .bin names other programs' files too
  ; (disk images, firmware): Tessellog is offered for them ("Open with")
  ; and becomes their default only where no other program claims .bin.
  WriteRegStr HKLM "Software\Classes\${PROG_ID}" "" "Transport-Datenlogger-Log"
  WriteRegStr HKLM "Software\Classes\${PROG_ID}\DefaultIcon" "" "$INSTDIR\tessellog.exe,0"
  WriteRegStr HKLM "Software\Classes\${PROG_ID}\shell\open\command" "" \
    '"$INSTDIR\tessellog.exe" "%1"'
  WriteRegStr HKLM "Software\Classes\.bin\OpenWithProgids" "${PROG_ID}" ""
  ReadRegStr $0 HKLM "Software\Classes\.bin" ""
  ${If} $0 == ""
    WriteRegStr HKLM "Software\Classes\.bin" "" "${PROG_ID}"
  ${EndIf}
  WriteRegStr HKLM "${APP_KEY}" "FriendlyAppName" "Tessellog"
  WriteRegStr HKLM "${APP_KEY}\SupportedTypes" ".bin" ""
  WriteRegStr HKLM "${APP_KEY}\shell\open\command" "" '"$INSTDIR\tessellog.exe" "%1"'

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Tessellog"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tessellog.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Everything the installer made, except the settings of the users
; (HKLM\Software\Brindlework\Tessellog and their virtual-store copies).
Section "Uninstall"
  Delete "$SMPROGRAMS\Tessellog.lnk"
  Delete "$INSTDIR\tessellog.exe"
  Delete "$INSTDIR\tessellog-convert.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  ReadRegStr $0 HKLM "Software\Classes\.bin" ""
  ${If} $0 == "${PROG_ID}"
    DeleteRegValue HKLM "Software\Classes\.bin" ""
  ${EndIf}
  DeleteRegValue HKLM "Software\Classes\.bin\OpenWithProgids" "${PROG_ID}"
  DeleteRegKey /ifempty HKLM "Software\Classes\.bin\OpenWithProgids"
  DeleteRegKey /ifempty HKLM "Software\Classes\.bin"
  DeleteRegKey HKLM "Software\Classes\${PROG_ID}"
  DeleteRegKey HKLM "${APP_KEY}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
