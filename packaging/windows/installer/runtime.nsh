; The WebView2 runtime: found through the keys its installer writes (per
; machine, then per user), else fetched with its bootstrapper from
; VANU_BOOTSTRAPPER_URL and run silently, then looked for again. A runtime
; still missing leaves the program installed and says where to get it.

!define WEBVIEW2_CLIENT_KEY "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define BOOTSTRAPPER "$PLUGINSDIR\MicrosoftEdgeWebview2Setup.exe"
!define FETCHER "$PLUGINSDIR\vanu-fetch-bootstrapper.exe"
!ifdef VANU_LOOPBACK_TEST
  !define FETCH_RULE "--allow-loopback-http "
!else
  !define FETCH_RULE ""
!endif

; Pushes the installed runtime's version, or "" without one: a version of
; "" or 0.0.0.0 is one the runtime's installer left behind on removal.
Function RuntimeVersion
  Push $0
  ReadRegStr $0 HKLM "SOFTWARE\WOW6432Node\${WEBVIEW2_CLIENT_KEY}" "pv"
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    ReadRegStr $0 HKCU "Software\${WEBVIEW2_CLIENT_KEY}" "pv"
  ${EndIf}
  ${If} $0 == "0.0.0.0"
    StrCpy $0 ""
  ${EndIf}
  Exch $0
FunctionEnd

; Pushes the reason for the fetcher's exit code $1 (vanu-fetch-bootstrapper).
Function FetchFailureReason
  ${Switch} $1
    ${Case} 3
      Push "$(ReasonAddressRefused)"
      ${Break}
    ${Case} 4
      Push "$(ReasonConnection)"
      ${Break}
    ${Case} 5
      Push "$(ReasonServer)"
      ${Break}
    ${Case} 6
      Push "$(ReasonNotProgram)"
      ${Break}
    ${Default}
      Push "$(ReasonOther)"
  ${EndSwitch}
FunctionEnd

; Downloads the bootstrapper to ${BOOTSTRAPPER}; leaves the fetcher's exit
; code in $1, 0 when there is a program to run.
Function FetchBootstrapper
  InitPluginsDir
  File "/oname=${FETCHER}" "${VANU_FETCH}"
  nsExec::ExecToStack '"${FETCHER}" ${FETCH_RULE}"${VANU_BOOTSTRAPPER_URL}" "${BOOTSTRAPPER}"'
  Pop $1
  Pop $2
  Delete "${FETCHER}"
  ${If} $1 != 0
    Call FetchFailureReason
    Pop $3
    Push "$(RuntimeDownloadFailed)"
    Call InstallLog
  ${EndIf}
FunctionEnd

Function RunBootstrapper
  Push "$(RuntimeRunning)"
  Call InstallLog
  ClearErrors
  ExecWait '"${BOOTSTRAPPER}" /silent /install' $1
  ${If} ${Errors}
    Push "$(RuntimeBootstrapperNotStarted)"
  ${Else}
    Push "$(RuntimeBootstrapperEnded)"
  ${EndIf}
  Call InstallLog
  Delete "${BOOTSTRAPPER}"
FunctionEnd

Function EnsureRuntime
  Call RuntimeVersion
  Pop $0
  ${If} $0 != ""
    Push "$(RuntimeFound)"
    Call InstallLog
    Return
  ${EndIf}
  Push "$(RuntimeDownloading)"
  Call InstallLog
  Call FetchBootstrapper
  ${If} $1 == 0
    Call RunBootstrapper
    Call RuntimeVersion
    Pop $0
  ${EndIf}
  ${If} $0 != ""
    Push "$(RuntimeInstalled)"
    Call InstallLog
    Return
  ${EndIf}
  Push "$(RuntimeStillMissing)"
  Call InstallLog
  MessageBox MB_OK|MB_ICONEXCLAMATION "$(RuntimeStillMissing)" /SD IDOK
FunctionEnd
