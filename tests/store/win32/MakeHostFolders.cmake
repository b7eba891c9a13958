# Notes folders that only the host can make, for the cases that meet them under
# Wine; a program under Wine can make neither. Made anew on every run.
# - link-loop: a loop of host links (Win32Listing.StopsAtALoopOfHostLinksUnderWine):
#   Wine shows a host link to a folder as a Windows link;
# - odd-names: names that Windows refuses in a path, which another program on
#   the host can give a file all the same, and Wine shows as they are
#   (Win32OtherNames.ListingShowsOnlyTitlesThatOpenUnderWine).
#   cmake -DFOLDER=<folder> -P MakeHostFolders.cmake
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}/link-loop/Zimrel/Werk")
file(WRITE "${FOLDER}/link-loop/Zimrel/Werk/plan.txt" "plan\r\n")
file(CREATE_LINK .. "${FOLDER}/link-loop/Zimrel/Werk/terug" SYMBOLIC)

set(odd "${FOLDER}/odd-names/Zimrel")
file(WRITE "${odd}/goed.txt" "goed\r\n")
string(ASCII 1 control)
foreach(name "a|b" "a?b" "a*b" "a<b" "a>b" "a\"b" "a:b" "a${control}b")
    file(WRITE "${odd}/${name}.txt" "oneigen\r\n")
endforeach()
file(WRITE "${odd}/x|y/n.txt" "oneigen\r\n")
file(WRITE "${odd}/Werk/goed.txt" "goed\r\n")
