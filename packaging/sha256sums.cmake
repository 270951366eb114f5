# cmake -DOUT=SHA256SUMS -DFILES=a;b -P sha256sums.cmake: one line a file in
# the form `sha256sum -c` reads, names relative to OUT's folder.
get_filename_component(dir "${OUT}" DIRECTORY)
set(lines "")
foreach(f IN LISTS FILES)
  file(SHA256 "${f}" hash)
  file(RELATIVE_PATH name "${dir}" "${f}")
  string(APPEND lines "${hash}  ${name}\n")
endforeach()
file(WRITE "${OUT}.new" "${lines}")
file(RENAME "${OUT}.new" "${OUT}")
