; The installer's own log, $INSTDIR\install.log in UTF-16 with a byte-order
; mark: each line it shows in the details is also written here, so a silent
; install, which shows nothing, still says what happened. Each install
; writes it anew.

Var InstallLogFile

!macro OpenInstallLog path
  ClearErrors
  FileOpen $InstallLogFile "${path}" w
  ${IfNot} ${Errors}
    FileWriteUTF16LE /BOM $InstallLogFile ""
  ${EndIf}
!macroend

!macro CloseInstallLog
  ${If} $InstallLogFile != ""
    FileClose $InstallLogFile
    StrCpy $InstallLogFile ""
  ${EndIf}
!macroend

; Pops one line: shown in the details, appended to the log.
Function InstallLog
  Exch $0
  DetailPrint "$0"
  ${If} $InstallLogFile != ""
    FileWriteUTF16LE $InstallLogFile "$0$\r$\n"
  ${EndIf}
  Pop $0
FunctionEnd
