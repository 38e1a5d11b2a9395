# Writes a stand-in for the stub program to OUTPUT: 4,096 bytes of text
# that begin with "MZ" like an executable but say what they are.
set(line "Kelmora stand-in stub image: not a program. Set KMR_STUB_IMAGE to embed the real self-joining stub.\n")
set(text "MZ\n")
string(LENGTH "${text}" length)
while(length LESS 4096)
  string(APPEND text "${line}")
  string(LENGTH "${text}" length)
endwhile()
string(SUBSTRING "${text}" 0 4096 text)
file(WRITE "${OUTPUT}" "${text}")
