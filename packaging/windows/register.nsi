; The Windows installer, register-setup.exe, from the folder scripts/windows/deploy.sh made:
;   makensis -INPUTCHARSET UTF8 -DSOURCE_DIR=DEPLOYED -DOUTFILE=register-setup.exe [-DVERSION=V] register.nsi
; Installs into Program Files\register for all users, with a Start-menu entry and an entry in
; Add/Remove Programs. Silent with /S. The uninstaller deletes only the files it installed, so
; C:\ziro95 (the school system's data) and anything else a user put beside them stay.
Unicode true
; A 64-bit installer for 64-bit programs: it runs where they run (and under a 64-bit-only Wine),
; and Program Files and the registry are the 64-bit ones without redirection.
Target amd64-unicode
!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!ifndef SOURCE_DIR
  !error "SOURCE_DIR (the deployed folder) is not defined"
!endif
!ifndef OUTFILE
  !define OUTFILE "register-setup.exe"
!endif
!ifndef VERSION
  !define VERSION "0"
!endif

; The main menu's window title, as the program shows it.
!define APP_NAME "سجل تأخر الموظفين وغيابهم - من إعداد فريق البرنامج"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\register"

Name "${APP_NAME}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\register"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ShowInstDetails show
ShowUninstDetails show

; Both lists come from the deployed folder itself.
!tempfile INSTALL_LIST
!tempfile UNINSTALL_LIST
!system '"${__FILEDIR__}/file-list.sh" "${SOURCE_DIR}" "${INSTALL_LIST}" "${UNINSTALL_LIST}"' = 0

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\register.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Arabic"

; A program of ours that is still running holds its files: Windows keeps them as they are, so an
; update would leave the folder half old and half new, and an uninstall would leave part of it,
; both reporting success. Nothing is written or deleted then; the user is told to close it, and a
; silent run ends with exit status 2. Opening a running program's file for writing is refused.
!macro RefuseWhileRunning FILE MESSAGE
  ${If} ${FileExists} "$INSTDIR\${FILE}"
    ClearErrors
    FileOpen $0 "$INSTDIR\${FILE}" a
    ${If} ${Errors}
      MessageBox MB_OK|MB_ICONSTOP "${MESSAGE}" /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
    FileClose $0
  ${EndIf}
!macroend
!macro RefuseWhileAnyRunning MESSAGE
  !insertmacro RefuseWhileRunning "register.exe" "${MESSAGE}"
  !insertmacro RefuseWhileRunning "register-report.exe" "${MESSAGE}"
  !insertmacro RefuseWhileRunning "mdbtool.exe" "${MESSAGE}"
  !insertmacro RefuseWhileRunning "make-demo.exe" "${MESSAGE}"
!macroend
!define RUNNING_INSTALL "البرنامج مفتوح الآن. أغلق نوافذه كلها ثم شغّل برنامج التثبيت مرة أخرى؛ لم يُغيَّر شيء."
!define RUNNING_UNINSTALL "البرنامج مفتوح الآن. أغلق نوافذه كلها ثم أعد إزالة التثبيت؛ لم يُحذف شيء."

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "install"
  !insertmacro RefuseWhileAnyRunning "${RUNNING_INSTALL}"
  !include "${INSTALL_LIST}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; The shortcut's working folder is the one SetOutPath left: the program's own.
  CreateShortCut "$SMPROGRAMS\${APP_NAME}.lnk" "$INSTDIR\register.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\register.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "uninstall"
  !insertmacro RefuseWhileAnyRunning "${RUNNING_UNINSTALL}"
  Delete "$SMPROGRAMS\${APP_NAME}.lnk"
  !include "${UNINSTALL_LIST}"
  Delete "$INSTDIR\uninstall.exe"
  ; Not /r: a folder that still holds someone else's files stays.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

!delfile "${INSTALL_LIST}"
!delfile "${UNINSTALL_LIST}"
