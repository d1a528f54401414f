// Test-site helper, loaded first by the pages that report about themselves.
// siteReport(kind, data) records a probe on the site server; tests read them
// with GET /probes (see server.py). The engine's functions are kept here
// before any hostile page script replaces them, so that the site's own
// reporting keeps working on those pages.
(function () {
  var natives = {
    fetch: window.fetch,
    MutationObserver: window.MutationObserver,
    stringify: JSON.stringify
  };
  // The page's folder keeps a /u/<token>/ prefix, so the probe carries it too.
  var probeUrl = location.pathname.replace(/[^/]*$/, '') + 'probe';
  window.siteNatives = natives;
  window.siteReport = function (kind, data) {
    try {
      var body = natives.stringify({kind: kind, page: location.pathname, data: data === undefined ? null : data});
      natives.fetch.call(window, probeUrl, {
        method: 'POST',
        body: body,
        keepalive: true,
        headers: {'Content-Type': 'application/json'}
      }).then(null, function () {});
    } catch (e) {}
  };
})();
