; The 64-bit Windows installer: the VST3 bundle into the common VST3 folder, the factory presets
; into the all-users VST3 preset folder, an uninstaller with its Add/Remove Programs entry.
;
; Built by the windows-installer target (cmake/VerantoInstaller.cmake) with Debian's makensis:
;   makensis -DSETTINGS=<build>/installer-settings.nsh installer.nsi
; The settings file defines PRODUCT, COMPANY, VERSION, VERSION_QUAD, HOMEPAGE, BUNDLE_DIR,
; PRESET_DIR, ICON, LICENSE_FILE and OUTFILE, all from the build.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include "${SETTINGS}"
!include "MUI2.nsh"
!include "FileFunc.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${COMPANY} ${PRODUCT}"
!define BUNDLE "$COMMONFILES64\VST3\${PRODUCT}.vst3"
; $APPDATA is %PROGRAMDATA% once the shell folders are the all-users ones (see .onInit).
!define PRESET_PARENT "$APPDATA\VST3 Presets\${COMPANY}"
!define PRESETS "${PRESET_PARENT}\${PRODUCT}"
!define ICON_FILE "${PRODUCT}.ico"
!define UNINSTALLER "Uninstall.exe"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${COMPANY}\${PRODUCT}"
BrandingText "${COMPANY} ${PRODUCT} ${VERSION}"

; The module's version resource (cmake/VerantoVersion.rc.in), on the installer and the uninstaller.
; The module has no copyright string, so neither has the installer.
!pragma warning disable 9100
VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=1033 "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENSE_FILE}"
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
    SetShellVarContext all
    SetRegView 64
FunctionEnd

Function un.onInit
    SetShellVarContext all
    SetRegView 64
FunctionEnd

Section "Install"
    ; Whatever an earlier version left in the bundle or the preset folder goes: an upgrade leaves
    ; exactly this version's files.
    RMDir /r "${BUNDLE}"
    RMDir /r "${PRESETS}"

    SetOutPath "${BUNDLE}"
    File /r "${BUNDLE_DIR}/*"
    SetOutPath "${PRESETS}"
    File "${PRESET_DIR}/*.vstpreset"
    SetOutPath "$INSTDIR"
    File "/oname=${ICON_FILE}" "${ICON}"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"

    ${GetSize} "${BUNDLE}" "/S=0K" $0 $1 $2
    ${GetSize} "${PRESETS}" "/S=0K" $3 $1 $2
    ${GetSize} "$INSTDIR" "/S=0K" $4 $1 $2
    IntOp $0 $0 + $3
    IntOp $0 $0 + $4

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${ICON_FILE}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${HOMEPAGE}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    RMDir /r "${BUNDLE}"
    RMDir /r "${PRESETS}"
    ; The maker's folders go only when nothing else of theirs is in them.
    RMDir "${PRESET_PARENT}"
    Delete "$INSTDIR\${ICON_FILE}"
    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir "$INSTDIR"
    RMDir "$PROGRAMFILES64\${COMPANY}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
