# Writes the packaged resource index: every file below RES with its size and MD5, and the
# version the package is (script version 1). Run with cmake -P; RES, OUT, VERSION_URL,
# MAIN_VERSION, GAME_ID and BRANCH_ID are given with -D.
file(GLOB_RECURSE files RELATIVE "${RES}" "${RES}/*")
list(SORT files)
set(assets "")
foreach(f ${files})
  file(SIZE "${RES}/${f}" size)
  file(MD5 "${RES}/${f}" md5)
  if(assets)
    string(APPEND assets ",")
  endif()
  string(APPEND assets "\n    \"${f}\": [${size}, \"${md5}\"]")
endforeach()
file(WRITE "${OUT}.tmp" "{\n  \"scriptVersion\": 1,\n  \"mainVersion\": \"${MAIN_VERSION}\",\n  \"envId\": \"n\",\n  \"gameId\": ${GAME_ID},\n  \"branchId\": \"${BRANCH_ID}\",\n  \"versionURL\": \"${VERSION_URL}\",\n  \"assets\": {${assets}\n  }\n}\n")
file(RENAME "${OUT}.tmp" "${OUT}")
