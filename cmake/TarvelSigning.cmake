# The code-signing identities of the local profile, made once per build tree
# under signing/: a test root, the signer the profile pins, and another signer
# under the same root that the installer must refuse. Other local tests sign
# their packages with tarvel_sign(target [OTHER]).
#   EP_SIGNER_CERT_BYTES / EP_SIGNER_CERT_SIZE  the pinned signer's certificate (DER)
set(TARVEL_SIGNING_DIR ${CMAKE_BINARY_DIR}/signing)

find_program(TARVEL_OPENSSL openssl REQUIRED)
find_program(TARVEL_OSSLSIGNCODE osslsigncode REQUIRED)

function(tarvel_signing_run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${TARVEL_SIGNING_DIR} RESULT_VARIABLE result
                  OUTPUT_QUIET ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "signing identities: ${ARGN}: ${error}")
  endif()
endfunction()

function(tarvel_make_signer name common_name)
  if(EXISTS ${TARVEL_SIGNING_DIR}/${name}-chain.pem)
    return()
  endif()
  tarvel_signing_run(${TARVEL_OPENSSL} req -newkey rsa:2048 -nodes -keyout ${name}.key -out ${name}.csr
                     -subj "/CN=${common_name}/O=Draymont")
  tarvel_signing_run(${TARVEL_OPENSSL} x509 -req -in ${name}.csr -CA root.crt -CAkey root.key -CAcreateserial
                     -out ${name}.crt -days 3650 -extfile signer.ext)
  tarvel_signing_run(${TARVEL_OPENSSL} x509 -in ${name}.crt -outform DER -out ${name}.der)
  file(READ ${TARVEL_SIGNING_DIR}/${name}.crt signer)
  file(READ ${TARVEL_SIGNING_DIR}/root.crt root)
  file(WRITE ${TARVEL_SIGNING_DIR}/${name}-chain.pem "${signer}${root}")
endfunction()

file(MAKE_DIRECTORY ${TARVEL_SIGNING_DIR})
if(NOT EXISTS ${TARVEL_SIGNING_DIR}/root.der)
  tarvel_signing_run(${TARVEL_OPENSSL} req -x509 -newkey rsa:2048 -nodes -keyout root.key -out root.crt
                     -days 3650 -subj "/CN=Tarvel Test Root"
                     -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign")
  tarvel_signing_run(${TARVEL_OPENSSL} x509 -in root.crt -outform DER -out root.der)
endif()
file(WRITE ${TARVEL_SIGNING_DIR}/signer.ext
     "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n")
tarvel_make_signer(signer "Tarvel Test Signer")
tarvel_make_signer(other "Tarvel Other Signer")

file(READ ${TARVEL_SIGNING_DIR}/signer.der der HEX)
string(LENGTH "${der}" hex_length)
math(EXPR EP_SIGNER_CERT_SIZE "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," EP_SIGNER_CERT_BYTES "${der}")

# tarvel_sign(target [OTHER]): signs the target's file after each link, with
# the pinned signer or, with OTHER, the one under the same root it must refuse.
function(tarvel_sign target)
  cmake_parse_arguments(ARG "OTHER" "" "" ${ARGN})
  set(name signer)
  if(ARG_OTHER)
    set(name other)
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${TARVEL_OSSLSIGNCODE} sign -certs ${TARVEL_SIGNING_DIR}/${name}-chain.pem
            -key ${TARVEL_SIGNING_DIR}/${name}.key -h sha256 -n Tarvel
            -in $<TARGET_FILE:${target}> -out $<TARGET_FILE:${target}>.signed
    COMMAND ${CMAKE_COMMAND} -E rename $<TARGET_FILE:${target}>.signed $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()
