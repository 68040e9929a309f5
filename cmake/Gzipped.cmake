# aq_gzipped(VAR FILE): FILE.gz made at build time, its path in VAR. gzip -n
# leaves out the name and time, so the same file always gives the same bytes
# (Debian wants manual pages and changelogs compressed so).
function(aq_gzipped var file)
  add_custom_command(OUTPUT ${file}.gz
    COMMAND gzip -9 -n -k -f ${file}
    DEPENDS ${file}
    VERBATIM)
  set(${var} ${file}.gz PARENT_SCOPE)
endfunction()
