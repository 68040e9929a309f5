# The Debian package a writer installs: cpack -G DEB in a build folder makes
# alderquill_<version>_amd64.deb (scripts/package builds one in Release).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME alderquill)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Alderquill developers")
set(CPACK_PACKAGE_CONTACT "The Alderquill developers <dev@alderquill.example>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "writing application for novelists")
# The long description, under the summary; cpack indents it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Alderquill keeps a novel as an outline of parts, chapters and scenes, with
research notes and unused material beside the story. The editor shows
italic, bold, colours and centred lines as the writer types, in plain-text
files. The book is saved a few seconds after typing stops, with checked zip
snapshots of the whole book; words are counted for each scene, the book and
the day. Manuscripts are exported in standard layout as Word documents, PDFs
or EPUBs, and Word documents and plain-text drafts are imported.
.
The package includes aqtool, which does the same jobs on a book from a
terminal, and the guide Read Me First, opened from the Help menu.")

# The libraries the programs link are found by dpkg-shlibdeps; what they load
# at run time is named here: the SVG icon plugin (the window's icon), TIFF
# pictures, a Hunspell dictionary (spelling), a speech engine (reading
# aloud), and the fonts the PDF is set in when the book's font is missing
# (Liberation for Times New Roman, Arial and Courier New; DejaVu Serif with its
# italics last of all).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libqt6svg6, qt6-image-formats-plugins, hunspell-en-us | hunspell-dictionary, \
qt6-speech-flite-plugin | qt6-speech-speechd-plugin, fonts-liberation2, fonts-dejavu-core, fonts-dejavu-extra")
# Characters a book's font lacks (symbols and emoji, Chinese, Japanese and
# Korean) and opening documents and pages in the desktop's own programs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-symbola, fonts-wqy-microhei, xdg-utils")

include(CPack)
