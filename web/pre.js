// Runs inside the program's module before main: the game's lasting storage. The preference
// store keeps its file under $XDG_DATA_HOME (platform/core/Prefs), which here is a folder kept
// in the browser's IndexedDB: read in before the game starts, written back after each change.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  var folder = '/data';
  ENV.XDG_DATA_HOME = folder;
  FS.mkdir(folder);
  FS.mount(IDBFS, {}, folder);
  addRunDependency('slingcube-storage');
  FS.syncfs(true, function (err) {
    // Without IndexedDB (a private window may refuse it) the game plays, forgetting on reload.
    if (err) console.warn('slingcube: the stored level cannot be read from this browser: ' + err);
    removeRunDependency('slingcube-storage');
  });
});

// One copy to IndexedDB at a time; changes made during one are copied by the next.
(function () {
  var running = false, again = false, waiting = [];
  function run() {
    running = true;
    again = false;
    FS.syncfs(false, function (err) {
      if (err) console.warn('slingcube: the stored level cannot be kept in this browser: ' + err);
      if (again) return run();
      running = false;
      var done = waiting;
      waiting = [];
      done.forEach(function (resolve) { resolve(!err); });
    });
  }
  Module.slingcubePersist = function () {
    if (running) again = true;
    else run();
  };
  // Resolves once what was stored so far is in IndexedDB (true) or could not be (false).
  Module.slingcubePersisted = function () {
    return new Promise(function (resolve) {
      if (!running) return resolve(true);
      waiting.push(resolve);
    });
  };
})();
