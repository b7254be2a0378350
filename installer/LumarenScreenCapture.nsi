; The installer of the Lumaren Screen Capturing Filter, built with makensis:
;   makensis -DVERSION=x.y.z.w -DSTAGE=<folder of the files> -DOUTFILE=<setup.exe> LumarenScreenCapture.nsi
; It installs the DLL, its type library, the SDK files, the host tools and
; the users' README, registers the filter (and, by choice, its camera entry),
; puts the settings program and the README in the Start menu and leaves an
; uninstaller that undoes all of it. Both run silently with /S; a silent
; install leaves the camera entry out when given /NOCAMERA. The uninstaller,
; as every NSIS uninstaller, runs from a copy of itself in the temporary
; folder and returns at once; "uninstall.exe /S _?=<folder>" runs in place
; and returns when done (leaving uninstall.exe and the folder to delete).

!ifndef VERSION | STAGE | OUTFILE
  !error "VERSION, STAGE and OUTFILE must be defined"
!endif

Unicode true
; A 64-bit installer for a 64-bit DLL: Program Files, System32 and the
; registry are the native ones, with no redirection to work around.
Target amd64-unicode
SetCompressor /SOLID lzma

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define PRODUCT "Lumaren Screen Capture"
!define FILTER "Lumaren Screen Capturing Filter"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\LumarenScreenCapture"
!define SETTINGS_LINK "${PRODUCT} settings.lnk"
!define README_LINK "${PRODUCT} Read me.lnk"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "Lumaren"
VIAddVersionKey "LegalCopyright" "Lumaren"

!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_SMALLDESC
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; What next. The settings program is not started from here: it would run
; elevated, as the administrator, and save that account's settings.
!define MUI_FINISHPAGE_TITLE "The screen camera is ready"
!define MUI_FINISHPAGE_TEXT "What next:$\r$\n$\r$\n\
1. Choose what the camera shows: Start menu > ${PRODUCT} > ${PRODUCT} settings. OK saves it for every program.$\r$\n$\r$\n\
2. In a video chat program, OBS or ffmpeg, choose the camera $\"${FILTER}$\".$\r$\n$\r$\n\
3. To record a clip: tools\lumaren-record.exe in a command prompt.$\r$\n$\r$\n\
The Read me tells more, also what to do when a program does not list the camera."
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Show the Read me"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Runs regsvr32 silently with the arguments; stops the installation when
; it fails, since a filter that is not registered cannot be used.
!macro Regsvr32 ARGUMENTS WHAT
  ExecWait '"$SYSDIR\regsvr32.exe" /s ${ARGUMENTS} "$INSTDIR\LumarenScreenCapture.dll"' $0
  ${If} $0 != 0
    SetErrorLevel 2
    MessageBox MB_ICONSTOP|MB_OK "${WHAT} failed (regsvr32 exit code $0)." /SD IDOK
    Abort
  ${EndIf}
!macroend

Section "${FILTER}" SecFilter
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${STAGE}\LumarenScreenCapture.dll"
  File "${STAGE}\LumarenScreenCapture.tlb"
  File "${STAGE}\README.txt"
  SetOutPath "$INSTDIR\include"
  File "${STAGE}\include\LumarenScreenCapture.h"
  File "${STAGE}\include\LumarenScreenCapture.idl"
  SetOutPath "$INSTDIR\examples"
  File "${STAGE}\examples\record_region.c"
  SetOutPath "$INSTDIR\tools"
  File "${STAGE}\tools\*.exe"

  ; The uninstaller first, so that a failed registration can be undone.
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Lumaren"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0

  ; The registration includes the type library held in the DLL.
  !insertmacro Regsvr32 "" "Registering the filter"

  ; For every user of the computer, as the filter is.
  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}\${SETTINGS_LINK}" "$INSTDIR\tools\lumaren-properties.exe" "" \
    "$INSTDIR\tools\lumaren-properties.exe" 0 SW_SHOWNORMAL "" "Choose what the screen camera shows"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}\${README_LINK}" "$INSTDIR\README.txt"
SectionEnd

Section "Camera entry for video chat programs" SecCamera
  !insertmacro Regsvr32 "/n /i:camera" "Adding the camera entry"
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecFilter} "The filter, its type library, the SDK (header, IDL, C example) and the host tools."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecCamera} "Lists the filter among the video input devices, so that programs that offer only cameras offer it too."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/NOCAMERA" $1
  ${IfNot} ${Errors}
    !insertmacro UnselectSection ${SecCamera}
  ${EndIf}
FunctionEnd

Section "Uninstall"
  ; The camera entry (whether or not it was chosen) and the normal
  ; registration with the type library.
  ExecWait '"$SYSDIR\regsvr32.exe" /s /u /i:camera "$INSTDIR\LumarenScreenCapture.dll"' $0
  ${If} $0 != 0
    DetailPrint "regsvr32 /u /i:camera gave exit code $0; the filter may have been unregistered before."
  ${EndIf}

  ; A host that still holds the DLL keeps it until the next restart.
  Delete /REBOOTOK "$INSTDIR\LumarenScreenCapture.dll"
  Delete "$INSTDIR\LumarenScreenCapture.tlb"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\README.md"  ; left by an earlier installation
  Delete "$INSTDIR\include\LumarenScreenCapture.h"
  Delete "$INSTDIR\include\LumarenScreenCapture.idl"
  Delete "$INSTDIR\examples\record_region.c"
  Delete "$INSTDIR\tools\*.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR\include"
  RMDir "$INSTDIR\examples"
  RMDir "$INSTDIR\tools"
  RMDir /REBOOTOK "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  SetShellVarContext all
  Delete "$SMPROGRAMS\${PRODUCT}\${SETTINGS_LINK}"
  Delete "$SMPROGRAMS\${PRODUCT}\${README_LINK}"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  ; The users' own settings under HKCU\Software\Lumaren stay theirs.
SectionEnd
