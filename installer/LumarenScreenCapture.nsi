; The installer of the Lumaren Screen Capturing Filter, built with makensis:
;   makensis -DVERSION=x.y.z.w -DSTAGE=<folder of the files> -DOUTFILE=<setup.exe> LumarenScreenCapture.nsi
; It installs the 64-bit DLL and, in x86\, the 32-bit one (each with its
; type library), the SDK files, the host tools and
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
; A 64-bit installer for 64-bit Windows: Program Files, System32 and the
; registry are the native ones; the 32-bit module is registered by the
; 32-bit regsvr32 in SysWOW64, which writes the 32-bit view.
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

; Runs a regsvr32 silently with the arguments on a module; stops the
; installation when it fails, since a filter that is not registered cannot
; be used. Each width of module has its own regsvr32 and registry view.
!define REGSVR32_64 "$SYSDIR\regsvr32.exe"
!define REGSVR32_32 "$WINDIR\SysWOW64\regsvr32.exe"
!macro Regsvr32 REGSVR32 ARGUMENTS DLL WHAT
  ExecWait '"${REGSVR32}" /s ${ARGUMENTS} "${DLL}"' $0
  ${If} $0 != 0
    SetErrorLevel 2
    MessageBox MB_ICONSTOP|MB_OK "${WHAT} failed (regsvr32 exit code $0)." /SD IDOK
    Abort
  ${EndIf}
!macroend
!define DLL_64 "$INSTDIR\LumarenScreenCapture.dll"
!define DLL_32 "$INSTDIR\x86\LumarenScreenCapture.dll"

Section "${FILTER}" SecFilter
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${STAGE}\LumarenScreenCapture.dll"
  File "${STAGE}\LumarenScreenCapture.tlb"
  File "${STAGE}\README.txt"
  SetOutPath "$INSTDIR\x86"
  File "${STAGE}\x86\LumarenScreenCapture.dll"
  File "${STAGE}\x86\LumarenScreenCapture.tlb"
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
  !insertmacro Regsvr32 "${REGSVR32_64}" "" "${DLL_64}" "Registering the 64-bit filter"
  !insertmacro Regsvr32 "${REGSVR32_32}" "" "${DLL_32}" "Registering the 32-bit filter"

  ; For every user of the computer, as the filter is.
  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}\${SETTINGS_LINK}" "$INSTDIR\tools\lumaren-properties.exe" "" \
    "$INSTDIR\tools\lumaren-properties.exe" 0 SW_SHOWNORMAL "" "Choose what the screen camera shows"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}\${README_LINK}" "$INSTDIR\README.txt"
SectionEnd

Section "Camera entry for video chat programs" SecCamera
  !insertmacro Regsvr32 "${REGSVR32_64}" "/n /i:camera" "${DLL_64}" "Adding the 64-bit camera entry"
  !insertmacro Regsvr32 "${REGSVR32_32}" "/n /i:camera" "${DLL_32}" "Adding the 32-bit camera entry"
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecFilter} "The filter for 64-bit and 32-bit programs, its type libraries, the SDK (header, IDL, C example) and the host tools."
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
  ExecWait '"${REGSVR32_64}" /s /u /i:camera "${DLL_64}"' $0
  ${If} $0 != 0
    DetailPrint "regsvr32 /u /i:camera gave exit code $0; the 64-bit filter may have been unregistered before."
  ${EndIf}
  ${If} ${FileExists} "${DLL_32}"
    ExecWait '"${REGSVR32_32}" /s /u /i:camera "${DLL_32}"' $0
    ${If} $0 != 0
      DetailPrint "regsvr32 /u /i:camera gave exit code $0; the 32-bit filter may have been unregistered before."
    ${EndIf}
  ${EndIf}

  ; A host that still holds the DLL keeps it until the next restart.
  Delete /REBOOTOK "$INSTDIR\LumarenScreenCapture.dll"
  Delete "$INSTDIR\LumarenScreenCapture.tlb"
  Delete /REBOOTOK "$INSTDIR\x86\LumarenScreenCapture.dll"
  Delete "$INSTDIR\x86\LumarenScreenCapture.tlb"
  RMDir "$INSTDIR\x86"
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
