; What the installer says beyond the standard pages. $0 to $3 are filled in
; where the text is used (runtime.nsh).

LangString ProgramInstalled ${LANG_SIMPCHINESE} "瓦努 ${VANU_VERSION} 已安装到 $INSTDIR。"
LangString RuntimeFound ${LANG_SIMPCHINESE} "已找到 WebView2 运行时，版本 $0。"
LangString RuntimeDownloading ${LANG_SIMPCHINESE} "未找到 WebView2 运行时，正在下载其安装程序：${VANU_BOOTSTRAPPER_URL}"
LangString RuntimeDownloadFailed ${LANG_SIMPCHINESE} "未能下载 WebView2 运行时安装程序：$3（$2）"
LangString ReasonAddressRefused ${LANG_SIMPCHINESE} "下载地址未被接受，只从 HTTPS 地址下载"
LangString ReasonConnection ${LANG_SIMPCHINESE} "无法连接到下载服务器"
LangString ReasonServer ${LANG_SIMPCHINESE} "下载服务器返回了错误"
LangString ReasonNotProgram ${LANG_SIMPCHINESE} "下载的文件不是 Windows 程序，未运行它"
LangString ReasonOther ${LANG_SIMPCHINESE} "无法保存下载的文件"
LangString RuntimeRunning ${LANG_SIMPCHINESE} "正在运行 WebView2 运行时安装程序……"
LangString RuntimeBootstrapperEnded ${LANG_SIMPCHINESE} "WebView2 运行时安装程序已结束，退出代码 $1。"
LangString RuntimeBootstrapperNotStarted ${LANG_SIMPCHINESE} "无法启动 WebView2 运行时安装程序。"
LangString RuntimeInstalled ${LANG_SIMPCHINESE} "WebView2 运行时已安装，版本 $0。"
LangString RuntimeStillMissing ${LANG_SIMPCHINESE} "WebView2 运行时仍未安装，瓦努需要它才能运行。瓦努已安装；请从 https://developer.microsoft.com/microsoft-edge/webview2/ 下载并安装 WebView2 运行时。"
