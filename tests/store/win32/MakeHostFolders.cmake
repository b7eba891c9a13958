# Notes folders that only the host can make, for the cases that meet them under
# Wine; a program under Wine can make neither. Made anew on every run.
# - link-loop: a loop of host links (Win32Listing.StopsAtALoopOfHostLinksUnderWine):
#   Wine shows a host link to a folder as a Windows link;
# - odd-names: names that Windows refuses in a path, which another program on
#   the host can give a file all the same, and Wine shows as they are
#   (Win32OtherNames.ListingShowsOnlyTitlesThatOpenUnderWine);
# - host-links: notes that are links on the host, which Wine shows as plain
#   files (Win32HostLinks), a folder for each case, since each case changes
#   its own; geladen/ holds the version a case loads before it meets the link
#   in its notes folder, as if another program had put it there since (under
#   Wine a rename of a host link moves its target, so no case can).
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

set(links "${FOLDER}/host-links")
foreach(case outside absolute inside)
    file(MAKE_DIRECTORY "${links}/${case}/Zimrel")
endforeach()
file(WRITE "${links}/outside/elders/plan.txt" "oud\r\n")
file(CREATE_LINK ../elders/plan.txt "${links}/outside/Zimrel/plan.txt" SYMBOLIC)
file(WRITE "${links}/absolute/elders/plan.txt" "oud\r\n")
file(CREATE_LINK "${links}/absolute/elders/plan.txt" "${links}/absolute/Zimrel/plan.txt" SYMBOLIC)
file(WRITE "${links}/inside/Zimrel/echt.txt" "oud\r\n")
file(CREATE_LINK echt.txt "${links}/inside/Zimrel/plan.txt" SYMBOLIC)
foreach(case put-save put-delete repointed)
    file(MAKE_DIRECTORY "${links}/${case}/Zimrel" "${links}/${case}/geladen")
    file(WRITE "${links}/${case}/elders/geheim.txt" "van een ander\r\n")
    file(CREATE_LINK ../elders/geheim.txt "${links}/${case}/Zimrel/plan.txt" SYMBOLIC)
endforeach()
file(WRITE "${links}/put-save/geladen/plan.txt" "oud\r\n")
file(WRITE "${links}/put-delete/geladen/plan.txt" "oud\r\n")
file(WRITE "${links}/repointed/elders/plan.txt" "oud\r\n")
file(CREATE_LINK ../elders/plan.txt "${links}/repointed/geladen/plan.txt" SYMBOLIC)
file(WRITE "${links}/folder-link/elders/plan.txt" "oud\r\n")
file(MAKE_DIRECTORY "${links}/folder-link/Zimrel")
file(CREATE_LINK ../elders "${links}/folder-link/Zimrel/Werk" SYMBOLIC)
