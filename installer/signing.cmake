# Key pairs for signing Core packages with minisign.
#
# zenno_minisign_keypair(<dir> <public-key-var>): makes an unencrypted key pair
# "<dir>/minisign.pub" and "<dir>/minisign.key" unless it exists, and sets the
# variable to the public key's base64 line (minisign's -P form).

find_program(ZENNO_MINISIGN minisign)

function(zenno_minisign_keypair dir out)
  if(NOT ZENNO_MINISIGN)
    message(FATAL_ERROR "minisign is needed to sign the Core package (Debian package minisign)")
  endif()
  if(NOT EXISTS ${dir}/minisign.pub OR NOT EXISTS ${dir}/minisign.key)
    file(MAKE_DIRECTORY ${dir})
    file(REMOVE ${dir}/minisign.pub ${dir}/minisign.key)
    execute_process(
      COMMAND ${ZENNO_MINISIGN} -G -W -p ${dir}/minisign.pub -s ${dir}/minisign.key
      INPUT_FILE /dev/null OUTPUT_QUIET RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR "minisign could not make a key pair in ${dir}")
    endif()
  endif()
  file(STRINGS ${dir}/minisign.pub _lines)
  list(GET _lines 1 _key)
  set(${out} ${_key} PARENT_SCOPE)
endfunction()
