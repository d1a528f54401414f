; The Windows installer of 瓦努: a per-user install of vanu.exe and the
; engine's loader beside it, a Start-menu shortcut, an uninstaller with its
; entry in the list of installed programs, and the WebView2 runtime fetched
; through its bootstrapper when the system lacks it (runtime.nsh).
;
; makensis -INPUTCHARSET UTF8 with these defines (the build passes them):
;   VANU_VERSION            0.1.0
;   VANU_PROGRAM            vanu.exe to install
;   VANU_LOADER             WebView2Loader.dll to install beside it
;   VANU_FETCH              vanu-fetch-bootstrapper.exe, run from the installer
;   VANU_ICON               the product's .ico
;   VANU_BOOTSTRAPPER_URL   where the runtime's bootstrapper is downloaded from
;   VANU_OUTFILE            the installer to write
;   VANU_LOOPBACK_TEST      (test build only) also accept plain HTTP to 127.0.0.1

Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define PRODUCT_NAME "瓦努"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\com.vanu.app"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT_NAME}.lnk"
!define INSTALL_LOG "install.log"

Name "${PRODUCT_NAME}"
OutFile "${VANU_OUTFILE}"
; Per user: no administrator rights needed. An upgrade goes where the last
; install went.
InstallDir "$LOCALAPPDATA\Programs\vanu"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT_NAME} ${VANU_VERSION}"

!define MUI_ICON "${VANU_ICON}"
!define MUI_UNICON "${VANU_ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\vanu.exe"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

VIProductVersion "${VANU_VERSION}.0"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductName" "${PRODUCT_NAME}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "CompanyName" "vanu"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileDescription" "${PRODUCT_NAME} 安装程序"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileVersion" "${VANU_VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductVersion" "${VANU_VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "LegalCopyright" "© vanu"

!include texts.nsh
!include install_log.nsh
!include runtime.nsh

Section "-program"
  SetOutPath "$INSTDIR"
  !insertmacro OpenInstallLog "$INSTDIR\${INSTALL_LOG}"
  File "/oname=vanu.exe" "${VANU_PROGRAM}"
  File "/oname=WebView2Loader.dll" "${VANU_LOADER}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "${SHORTCUT}" "$INSTDIR\vanu.exe" "" "$INSTDIR\vanu.exe" 0
  Call WriteUninstallEntry
  Push "$(ProgramInstalled)"
  Call InstallLog
SectionEnd

Section "-runtime"
  Call EnsureRuntime
  !insertmacro CloseInstallLog
SectionEnd

Function WriteUninstallEntry
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VANU_VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "vanu"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vanu.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ; In KiB, as the list of installed programs reads it.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
FunctionEnd

; Removes what the install added, by name: the engine's data folder
; (%LOCALAPPDATA%\com.vanu.app) and the debug log (%USERPROFILE%\vanu_debug.log)
; are the user's and stay.
Section "Uninstall"
  Delete "${SHORTCUT}"
  Delete "$INSTDIR\vanu.exe"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\${INSTALL_LOG}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ; The per-user programs folder, which the first per-user install makes, once empty.
  ${If} "$INSTDIR" == "$LOCALAPPDATA\Programs\vanu"
    RMDir "$LOCALAPPDATA\Programs"
  ${EndIf}
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; The list's own key, which the first per-user install makes, once empty.
  DeleteRegKey /ifempty HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall"
SectionEnd
