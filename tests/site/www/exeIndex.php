<!DOCTYPE html>
<!-- The test site's start page. Like the real site's exeIndex.php it is a
     frameset: a navigation frame over a content frame whose player sits in a
     sub-frame, where the engine's full-screen request does nothing. -->
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<title>瓦努测试站</title>
</head>
<frameset rows="60,*" frameborder="0" border="0" framespacing="0">
  <frame src="nav.html" name="nav" id="nav-frame" scrolling="no" noresize>
  <frame src="main.html" name="main" id="main-frame">
</frameset>
</html>
