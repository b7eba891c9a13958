# A notes folder with a loop of host links, for the case of the listing that
# meets one under Wine (Win32Listing.StopsAtALoopOfHostLinksUnderWine): Wine
# shows a host link to a folder as a Windows link, but a program under Wine
# cannot make one itself. Made anew on every run.
#   cmake -DFOLDER=<folder> -P MakeLinkLoop.cmake
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}/Zimrel/Werk")
file(WRITE "${FOLDER}/Zimrel/Werk/plan.txt" "plan\r\n")
file(CREATE_LINK .. "${FOLDER}/Zimrel/Werk/terug" SYMBOLIC)
