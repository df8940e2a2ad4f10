# Writes the header OUTPUT with the values of the signature block that vary from build to build. The
# signature is the start of a SHA-256 over the file CODE, the COMPILER and the date.

# TIMESTAMP takes its time from SOURCE_DATE_EPOCH when that is set.
string(TIMESTAMP date "%B %d %Y %H:%M:%S" UTC)

file(SHA256 ${CODE} code_digest)
string(SHA256 digest "${code_digest}\n${COMPILER}\n${date}")
string(SUBSTRING ${digest} 0 58 signature)
string(TOUPPER ${signature} signature)

file(WRITE ${OUTPUT}
  "#define BUILD_COMPILER \"${COMPILER}\"\n"
  "#define BUILD_DATE \"${date}\"\n"
  "#define BUILD_SIGNATURE \"${signature}\"\n")
