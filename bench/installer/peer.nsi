; The peer installer the benchmark measures ours against: NSIS carrying the
; same tournament file uncompressed, installing it where ours does (the game
; folder from the registry, subfolder Tournament) and writing the same two
; records. Run plainly it shows its first page; with /S it installs silently.
;
;   makensis -DOUTFILE=peer.exe -DPAYLOAD=cup.trn -DTARGET=cup.trn "-DTOURNAMENT=Cup" peer.nsi
;
; Without PAYLOAD it installs nothing: its size is what NSIS adds to a payload.
Unicode true
SetCompress off
Name "Kordalia"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\Kordalia"
InstallDirRegKey HKLM "Software\Kordalia" "Kordalia"
RequestExecutionLevel admin

Page directory
Page instfiles

Section
!ifdef PAYLOAD
  SetOutPath "$INSTDIR\Tournament"
  File "/oname=${TARGET}" "${PAYLOAD}"
  WriteRegStr HKLM "Software\Kordalia" "Last Tour" "${TOURNAMENT}"
  WriteRegStr HKLM "Software\Kordalia\Tournaments" "${TOURNAMENT}" "$INSTDIR\Tournament\${TARGET}"
!endif
SectionEnd
