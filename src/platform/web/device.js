// The page side of the browser device: it starts the game (tillomed.js), draws its frames on the
// canvas, plays its sounds with WebAudio, turns the page's pointer, key, history and visibility
// events into device events, and keeps the store in localStorage. bridge.hpp lists what the game
// calls here (through library.js, as Module.web).
//
// The address's query gives the game its options: ?seed=1&clock=2026-01-01T12:00:00&scene=Ward.
// ?script=FILE plays a script as `tillomed --script FILE` does and writes its result into the page
// (#script-result, and window.Tillomed.scriptResult). ?manual=1 leaves the frames to a test, through
// window.Tillomed.step(). Written for ES2017 browsers; this file does not pass through emcc.
(function () {
  'use strict';

  var params = new URLSearchParams(location.search);
  var canvas = document.getElementById('game');
  var ctx = canvas.getContext('2d', { alpha: false });
  var scriptUrl = params.get('script');
  var manual = params.has('manual') || !!scriptUrl;

  var Kind = { PointerDown: 0, PointerMove: 1, PointerUp: 2, Back: 3, Pause: 4, Resume: 5, Quit: 6, Resize: 7 };

  var Module = window.Module = window.Module || {};
  var web = Module.web = {};
  var started = false;
  var startedResolve;
  var startedPromise = new Promise(function (resolve) { startedResolve = resolve; });

  // ------------------------------------------------------------------ the canvas and its size

  var dpr = 1;
  // The canvas fills the safe area; a screen wider than a tall tablet shows the game as a portrait
  // column in its middle, as the game is made for portrait only.
  function fit() {
    var stage = canvas.parentElement.getBoundingClientRect();
    var w = stage.width, h = stage.height;
    if (w > h * 0.75) w = Math.round(h * 9 / 16);
    dpr = window.devicePixelRatio || 1;
    var pw = Math.max(1, Math.round(w * dpr)), ph = Math.max(1, Math.round(h * dpr));
    canvas.style.width = w + 'px';
    canvas.style.height = h + 'px';
    if (canvas.width !== pw || canvas.height !== ph) {
      canvas.width = pw;
      canvas.height = ph;
      if (started && !scriptUrl) {
        Module._tillomed_set_dpi(96 * dpr);
        Module._tillomed_event(Kind.Resize, pw, ph);
      }
    }
  }
  fit();
  window.addEventListener('resize', fit);

  // ------------------------------------------------------------------ sprites

  // Each sprite: its image, natural size, and one raster (a canvas at the size it is drawn,
  // rounded up to a step), plus tinted copies of that raster by colour.
  var sprites = [null];
  var pending = 0;
  var rasterBytes = 0;
  var RASTER_BYTE_LIMIT = 96 * 1024 * 1024;
  var frameNo = 0;
  var placeholder = null;

  web.sprite = function (id, name) {
    sprites[id] = { name: name, state: 'new', img: null, w: 0, h: 0, raster: null, tints: new Map(), lastUse: 0, lastLarge: 0 };
  };

  function svgSize(text) {
    var m = /<svg[^>]*>/.exec(text);
    if (!m) return null;
    var tag = m[0];
    var num = function (name) {
      var a = new RegExp('\\s' + name + '\\s*=\\s*["\']\\s*([0-9.]+)\\s*(px)?\\s*["\']').exec(tag);
      return a ? parseFloat(a[1]) : 0;
    };
    var w = num('width'), h = num('height');
    if (w > 0 && h > 0) return [w, h];
    var vb = /\sviewBox\s*=\s*["']([^"']+)["']/.exec(tag);
    if (vb) {
      var p = vb[1].trim().split(/[\s,]+/).map(parseFloat);
      if (p.length === 4 && p[2] > 0 && p[3] > 0) return [p[2], p[3]];
    }
    return null;
  }

  function loadSprite(s) {
    s.state = 'loading';
    pending++;
    var done = function (ok) {
      pending--;
      s.state = ok ? 'ready' : 'failed';
      if (!ok) console.error('sprite "' + s.name + '": cannot be drawn; drawing a placeholder');
    };
    var base = '/assets/sprites/' + s.name, data = null, type = 'image/svg+xml';
    try {
      if (s.name.indexOf('..') < 0 && Module.FS.analyzePath(base + '.svg').exists) {
        data = Module.FS.readFile(base + '.svg', { encoding: 'utf8' });
        var size = svgSize(data);
        if (size) { s.w = size[0]; s.h = size[1]; }
      } else if (s.name.indexOf('..') < 0 && Module.FS.analyzePath(base + '.png').exists) {
        data = Module.FS.readFile(base + '.png');
        type = 'image/png';
      }
    } catch (e) {
      data = null;
    }
    if (data === null) {
      console.error('sprite "' + s.name + '": no ' + s.name + '.svg or .png in the package');
      done(false);
      return;
    }
    var url = URL.createObjectURL(new Blob([data], { type: type }));
    var img = new Image();
    img.onload = function () {
      URL.revokeObjectURL(url);
      if (!(s.w > 0 && s.h > 0)) { s.w = img.naturalWidth || 100; s.h = img.naturalHeight || 100; }
      s.img = img;
      done(true);
    };
    img.onerror = function () { URL.revokeObjectURL(url); done(false); };
    img.src = url;
  }

  function rasterStep(needed) {
    needed = Math.max(needed, 1);
    if (needed <= 16) return 16;
    var octave = 16;
    while (octave * 2 < needed) octave *= 2;
    var step = octave / 4;
    return Math.ceil(needed / step) * step;
  }

  function dropRaster(s) {
    if (!s.raster) return;
    rasterBytes -= s.raster.width * s.raster.height * 4;
    s.raster = null;
    s.tints.forEach(function (t) { rasterBytes -= t.width * t.height * 4; });
    s.tints.clear();
  }

  function evict(keep) {
    while (rasterBytes > RASTER_BYTE_LIMIT) {
      var oldest = null;
      for (var i = 1; i < sprites.length; i++) {
        var s = sprites[i];
        if (s && s.raster && s !== keep && s.lastUse < frameNo && (!oldest || s.lastUse < oldest.lastUse)) oldest = s;
      }
      if (!oldest) return;
      dropRaster(oldest);
    }
  }

  function getPlaceholder() {
    if (placeholder) return placeholder;
    placeholder = document.createElement('canvas');
    placeholder.width = placeholder.height = 8;
    var p = placeholder.getContext('2d');
    for (var y = 0; y < 8; y++)
      for (var x = 0; x < 8; x++) {
        p.fillStyle = ((x >> 1) + (y >> 1)) % 2 ? '#fff' : '#f0f';
        p.fillRect(x, y, 1, 1);
      }
    return placeholder;
  }

  // The raster of sprite `id` for a drawn size of rw x rh canvas pixels; null while it loads.
  function raster(id, rw, rh) {
    var s = sprites[id];
    if (!s) return null;
    if (s.state === 'new') loadSprite(s);
    if (s.state === 'failed') return getPlaceholder();
    if (s.state !== 'ready') return null;
    s.lastUse = frameNo;
    var wide = s.w >= s.h, major = wide ? s.w : s.h;
    var need = rw > 0 && rh > 0 ? major * Math.max(rw / s.w, rh / s.h) : major;
    var cap = Math.min(4096, rasterStep(Math.max(canvas.width, canvas.height) * 1.25));
    var step = Math.min(rasterStep(Math.ceil(Math.min(need, 65536))), cap);
    var have = s.raster ? (wide ? s.raster.width : s.raster.height) : 0;
    var redo = !s.raster || step > have;
    if (!redo) {
      // Shown much smaller than rasterised for a while: give the memory back.
      if (step * 2 <= have) redo = frameNo - s.lastLarge > 90;
      else s.lastLarge = frameNo;
    }
    if (redo) {
      // Some headroom, so that a sprite growing a little (a pulse) keeps its raster.
      var target = Math.min(rasterStep(Math.ceil(need * 1.125)), cap);
      var w = wide ? target : Math.max(1, Math.round(target * s.w / s.h));
      var h = wide ? Math.max(1, Math.round(target * s.h / s.w)) : target;
      dropRaster(s);
      var c = document.createElement('canvas');
      c.width = w;
      c.height = h;
      c.getContext('2d').drawImage(s.img, 0, 0, w, h);
      s.raster = c;
      s.lastLarge = frameNo;
      rasterBytes += w * h * 4;
      evict(s);
    }
    return s.raster;
  }

  // The raster multiplied by a colour (alpha kept), made once per colour.
  function tinted(id, src, r, g, b) {
    var s = sprites[id];
    if (!s || src !== s.raster) return src;
    var key = ((r * 255) | 0) << 16 | ((g * 255) | 0) << 8 | ((b * 255) | 0);
    var t = s.tints.get(key);
    if (t) return t;
    if (s.tints.size >= 8) {
      var first = s.tints.keys().next().value;
      var old = s.tints.get(first);
      rasterBytes -= old.width * old.height * 4;
      s.tints.delete(first);
    }
    t = document.createElement('canvas');
    t.width = src.width;
    t.height = src.height;
    var c = t.getContext('2d');
    c.drawImage(src, 0, 0);
    c.globalCompositeOperation = 'multiply';
    c.fillStyle = rgb(r, g, b);
    c.fillRect(0, 0, t.width, t.height);
    c.globalCompositeOperation = 'destination-in';
    c.drawImage(src, 0, 0);
    s.tints.set(key, t);
    rasterBytes += t.width * t.height * 4;
    return t;
  }

  function byte(v) { return Math.round(Math.min(1, Math.max(0, v || 0)) * 255); }
  function rgb(r, g, b) { return 'rgb(' + byte(r) + ',' + byte(g) + ',' + byte(b) + ')'; }
  function rgba(r, g, b, a) { return 'rgba(' + byte(r) + ',' + byte(g) + ',' + byte(b) + ',' + Math.min(1, Math.max(0, a)) + ')'; }

  // ------------------------------------------------------------------ text

  var metricsCache = new Map();
  var decoder = new TextDecoder('utf-8');

  function fontMetrics(font) {
    var m = metricsCache.get(font);
    if (m) return m;
    ctx.font = font;
    var t = ctx.measureText('Hg');
    var asc = t.fontBoundingBoxAscent, desc = t.fontBoundingBoxDescent;
    if (!(asc > 0)) { asc = t.actualBoundingBoxAscent * 1.25; desc = t.actualBoundingBoxDescent * 1.25; }
    m = { asc: asc, desc: desc };
    if (fontsReady) metricsCache.set(font, m);
    return m;
  }

  function wrapLines(text, width, wrap) {
    var out = [];
    text.split('\n').forEach(function (para) {
      if (!wrap || !(width > 0)) { out.push(para); return; }
      var words = para.split(' '), line = '';
      for (var i = 0; i < words.length; i++) {
        var next = line ? line + ' ' + words[i] : words[i];
        if (line && ctx.measureText(next).width > width) {
          out.push(line);
          line = words[i];
        } else {
          line = next;
        }
      }
      out.push(line);
    });
    return out;
  }

  function drawText(text, px, r, g, b, a, align, wrap, bold, bx, by, bw, bh) {
    if (!text || !(px >= 1) || !(a > 0) || !isFinite(bx + by + bw + bh)) return;
    var font = (bold ? 'bold ' : '') + px.toFixed(2) + 'px "Tillomed Sans", sans-serif';
    var m = fontMetrics(font);
    ctx.font = font;
    ctx.fillStyle = rgba(r, g, b, a);
    ctx.textBaseline = 'alphabetic';
    var lines = wrapLines(text, bw, wrap);
    var lineH = m.asc + m.desc;
    var blockH = lineH * lines.length;
    var h = align % 3, v = Math.floor(align / 3);
    var y = by + (v === 0 ? 0 : v === 1 ? (bh - blockH) / 2 : bh - blockH) + m.asc;
    for (var i = 0; i < lines.length; i++, y += lineH) {
      var lw = ctx.measureText(lines[i]).width;
      var x = h === 0 ? bx : h === 1 ? bx + (bw - lw) / 2 : bx + bw - lw;
      ctx.fillText(lines[i], x, y);
    }
  }

  // ------------------------------------------------------------------ triangles

  // Whether two triangles tile the rectangle their uv corners span (one diagonal, no overlap), so
  // the pair can be drawn as one image under one transform.
  function quadCorners(f, base) {
    var u0 = Infinity, u1 = -Infinity, v0 = Infinity, v1 = -Infinity, k, o;
    for (k = 0; k < 6; k++) {
      o = base + k * 8;
      u0 = Math.min(u0, f[o + 2]); u1 = Math.max(u1, f[o + 2]);
      v0 = Math.min(v0, f[o + 3]); v1 = Math.max(v1, f[o + 3]);
    }
    if (!(u1 - u0 > 1e-6 && v1 - v0 > 1e-6)) return null;
    var eps = 1e-4, missing = [0, 0];
    for (var t = 0; t < 2; t++) {
      var seen = 0;
      for (k = 0; k < 3; k++) {
        o = base + (t * 3 + k) * 8;
        var cx = Math.abs(f[o + 2] - u0) <= eps ? 0 : Math.abs(f[o + 2] - u1) <= eps ? 1 : -1;
        var cy = Math.abs(f[o + 3] - v0) <= eps ? 0 : Math.abs(f[o + 3] - v1) <= eps ? 1 : -1;
        if (cx < 0 || cy < 0) return null;
        for (var c = 4; c < 8; c++) if (f[o + c] !== f[base + c]) return null;
        seen |= 1 << (cy * 2 + cx);
      }
      missing[t] = 15 & ~seen;
      if ([1, 2, 4, 8].indexOf(missing[t]) < 0) return null;
    }
    if (missing[0] + missing[1] !== 9 && missing[0] + missing[1] !== 6) return null;
    return [u0, v0, u1, v1];
  }

  // The affine map from uv to position fitted to the triangle at `o` (vertices 8 floats apart).
  function affine(f, o) {
    var x0 = f[o], y0 = f[o + 1], u0 = f[o + 2], v0 = f[o + 3];
    var dx1 = f[o + 8] - x0, dy1 = f[o + 9] - y0, du1 = f[o + 10] - u0, dv1 = f[o + 11] - v0;
    var dx2 = f[o + 16] - x0, dy2 = f[o + 17] - y0, du2 = f[o + 18] - u0, dv2 = f[o + 19] - v0;
    var det = du1 * dv2 - du2 * dv1;
    if (!(Math.abs(det) > 1e-12)) return null;
    var a = (dx1 * dv2 - dx2 * dv1) / det, c = (dx2 * du1 - dx1 * du2) / det;
    var b = (dy1 * dv2 - dy2 * dv1) / det, d = (dy2 * du1 - dy1 * du2) / det;
    return [a, b, c, d, x0 - a * u0 - c * v0, y0 - b * u0 - d * v0];
  }

  function fitsAffine(f, base, n, m) {
    for (var k = 0; k < n; k++) {
      var o = base + k * 8;
      var x = m[0] * f[o + 2] + m[2] * f[o + 3] + m[4], y = m[1] * f[o + 2] + m[3] * f[o + 3] + m[5];
      if (Math.abs(x - f[o]) > 0.05 || Math.abs(y - f[o + 1]) > 0.05) return false;
    }
    return true;
  }

  function drawTriangles(f, base, n, id, rw, rh, sx, sy) {
    var r = f[base + 4], g = f[base + 5], b = f[base + 6], a = f[base + 7];
    if (id === 0) {
      // Plain colour: consecutive triangles of one colour as one path.
      ctx.setTransform(sx, 0, 0, sy, 0, 0);
      var colour = null;
      ctx.beginPath();
      for (var t = 0; t + 2 < n; t += 3) {
        var o = base + t * 8;
        var c = rgba(f[o + 4], f[o + 5], f[o + 6], f[o + 7]);
        if (colour !== null && c !== colour) { ctx.fillStyle = colour; ctx.fill(); ctx.beginPath(); }
        colour = c;
        ctx.moveTo(f[o], f[o + 1]);
        ctx.lineTo(f[o + 8], f[o + 9]);
        ctx.lineTo(f[o + 16], f[o + 17]);
        ctx.closePath();
      }
      if (colour !== null) { ctx.fillStyle = colour; ctx.fill(); }
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      return;
    }
    var src = raster(id, rw * sx, rh * sy);
    if (!src) return;
    var W = src.width, H = src.height;
    if (n === 6) {
      var q = quadCorners(f, base), m = q && affine(f, base);
      if (q && m && fitsAffine(f, base, 6, m)) {
        if (!(a > 0)) return;
        if (r !== 1 || g !== 1 || b !== 1) src = tinted(id, src, r, g, b);
        ctx.globalAlpha = Math.min(1, a);
        ctx.setTransform(m[0] / W * sx, m[1] / W * sy, m[2] / H * sx, m[3] / H * sy, m[4] * sx, m[5] * sy);
        var su = Math.max(0, q[0]) * W, sv = Math.max(0, q[1]) * H;
        var sw = Math.min(1, q[2]) * W - su, sh = Math.min(1, q[3]) * H - sv;
        if (sw > 0 && sh > 0) ctx.drawImage(src, su, sv, sw, sh, su, sv, sw, sh);
        ctx.setTransform(1, 0, 0, 1, 0, 0);
        ctx.globalAlpha = 1;
        return;
      }
    }
    // Anything else (radial fills, bent shapes): each triangle clipped, its image mapped onto it.
    for (var k = 0; k + 2 < n; k += 3) {
      var ob = base + k * 8;
      var tm = affine(f, ob);
      var ta = f[ob + 7];
      if (!tm || !(ta > 0)) continue;
      var img = src;
      if (f[ob + 4] !== 1 || f[ob + 5] !== 1 || f[ob + 6] !== 1) img = tinted(id, src, f[ob + 4], f[ob + 5], f[ob + 6]);
      ctx.save();
      ctx.setTransform(sx, 0, 0, sy, 0, 0);
      ctx.beginPath();
      ctx.moveTo(f[ob], f[ob + 1]);
      ctx.lineTo(f[ob + 8], f[ob + 9]);
      ctx.lineTo(f[ob + 16], f[ob + 17]);
      ctx.closePath();
      ctx.clip();
      ctx.globalAlpha = Math.min(1, ta);
      ctx.setTransform(tm[0] / W * sx, tm[1] / W * sy, tm[2] / H * sx, tm[3] / H * sy, tm[4] * sx, tm[5] * sy);
      ctx.drawImage(img, 0, 0);
      ctx.restore();
    }
  }

  // ------------------------------------------------------------------ the frame

  var drewComplete = false;
  var firstFrameAt = null, firstCompleteAt = null;

  web.draw = function (ptr, count) {
    var u = Module.HEAPU32, f = Module.HEAPF32, u8 = Module.HEAPU8;
    var i = ptr >> 2, end = i + count;
    frameNo++;
    var lw = u[i], lh = u[i + 1];
    var sx = lw > 0 ? canvas.width / lw : 1, sy = lh > 0 ? canvas.height / lh : 1;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.globalAlpha = 1;
    ctx.fillStyle = rgb(f[i + 2], f[i + 3], f[i + 4]);
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'high';
    var n = u[i + 6];
    i += 7;
    var clipped = false, clipKey = '';
    for (var c = 0; c < n && i < end; c++) {
      var kind = u[i], hasClip = u[i + 1] === 1;
      var cx = f[i + 2], cy = f[i + 3], cw = f[i + 4], ch = f[i + 5];
      var body = i + 6;
      var size = kind === 2 ? 14 : 4 + u[body + 3] * 8;
      i = body + size;
      if (hasClip && !(cw > 0 && ch > 0)) continue;
      // Clip rectangles land on whole pixels, as on the desktop.
      var key = hasClip ? Math.round(cx) + ',' + Math.round(cy) + ',' + Math.round(cx + cw) + ',' + Math.round(cy + ch) : '';
      if (key !== clipKey) {
        if (clipped) ctx.restore();
        clipped = hasClip;
        clipKey = key;
        if (hasClip) {
          var x0 = Math.round(cx), y0 = Math.round(cy);
          ctx.save();
          ctx.beginPath();
          ctx.rect(x0 * sx, y0 * sy, (Math.round(cx + cw) - x0) * sx, (Math.round(cy + ch) - y0) * sy);
          ctx.clip();
        }
      }
      if (kind === 2) {
        var p = u[body], len = u[body + 1];
        var text = decoder.decode(u8.subarray(p, p + len));
        ctx.setTransform(sx, 0, 0, sy, 0, 0);
        drawText(text, f[body + 2], f[body + 3], f[body + 4], f[body + 5], f[body + 6], u[body + 7], u[body + 8] === 1,
                 u[body + 9] === 1, f[body + 10], f[body + 11], f[body + 12], f[body + 13]);
        ctx.setTransform(1, 0, 0, 1, 0, 0);
      } else {
        drawTriangles(f, body + 4, u[body + 3], u[body], u[body + 1], u[body + 2], sx, sy);
      }
    }
    if (clipped) ctx.restore();
    var now = performance.now();
    if (firstFrameAt === null) firstFrameAt = now;
    // Complete: every sprite it showed was ready and the font was in.
    drewComplete = pending === 0 && fontsReady;
    if (drewComplete && firstCompleteAt === null) {
      firstCompleteAt = now;
      if (window.performance && performance.mark) performance.mark('tillomed-first-frame');
      prefetchSounds();
    }
  };

  web.screenshot = function (path) {
    try {
      var url = canvas.toDataURL('image/png');
      var bin = atob(url.slice(url.indexOf(',') + 1));
      var bytes = new Uint8Array(bin.length);
      for (var k = 0; k < bin.length; k++) bytes[k] = bin.charCodeAt(k);
      var dir = path.slice(0, path.lastIndexOf('/'));
      if (dir) Module.FS.mkdirTree(dir);
      Module.FS.writeFile(path, bytes);
      return true;
    } catch (e) {
      console.error('screenshot ' + path + ': ' + e);
      return false;
    }
  };

  // ------------------------------------------------------------------ sound

  var audio = null;        // the AudioContext, made at the first sound or touch
  var unlocked = false;    // mobile browsers start sound only after a touch
  var buffers = new Map(); // clip -> AudioBuffer
  var asked = new Set();   // clips sent to the synthesiser
  var voices = new Map();  // voice -> {clip, node, gain, loop, volume, wanted}
  var worker = null;
  var muted = !!scriptUrl;

  function context() {
    if (!audio) {
      var AC = window.AudioContext || window.webkitAudioContext;
      if (!AC) return null;
      audio = new AC();
    }
    return audio;
  }

  function unlock() {
    var a = context();
    if (!a || unlocked) return;
    if (a.state === 'suspended') a.resume();
    unlocked = true;
  }
  ['pointerdown', 'touchend', 'keydown', 'click'].forEach(function (t) {
    window.addEventListener(t, unlock, { capture: true, passive: true });
  });

  function synthesiser() {
    if (!worker) {
      worker = new Worker('sfx.js');
      worker.onmessage = function (e) {
        var msg = e.data;
        if (msg.error) { console.error('sound "' + msg.name + '": ' + msg.error); return; }
        var a = context();
        if (!a) return;
        var buf = a.createBuffer(1, Math.max(1, msg.samples.length), 44100);
        buf.getChannelData(0).set(msg.samples);
        buffers.set(msg.name, buf);
        voices.forEach(function (v, id) { if (v.clip === msg.name && !v.node) startVoice(id, v); });
      };
    }
    return worker;
  }

  function ask(clip) {
    if (asked.has(clip)) return;
    asked.add(clip);
    var text;
    try {
      text = Module.FS.readFile('/assets/sounds/' + clip + '.json', { encoding: 'utf8' });
    } catch (e) {
      console.error('sound "' + clip + '": no recipe in the package');
      return;
    }
    synthesiser().postMessage({ name: clip, recipe: text });
  }

  // After the first frame, every recipe is rendered in the worker, short cues before the music.
  var prefetched = false;
  function prefetchSounds() {
    if (prefetched || muted) return;
    prefetched = true;
    var names;
    try {
      names = Module.FS.readdir('/assets/sounds').filter(function (n) { return /\.json$/.test(n); })
        .map(function (n) { return n.slice(0, -5); });
    } catch (e) {
      return;
    }
    names.sort(function (x, y) { return (/music/.test(x) ? 1 : 0) - (/music/.test(y) ? 1 : 0); });
    names.forEach(ask);
  }

  function startVoice(id, v) {
    var a = context(), buf = buffers.get(v.clip);
    if (!a || !buf) return;
    var late = (a.currentTime - v.wanted);
    // A cue that comes too late to belong to its moment is left out; music picks up where it would be.
    if (!v.loop && late > 0.25) { voices.delete(id); return; }
    var node = a.createBufferSource();
    node.buffer = buf;
    node.loop = v.loop;
    var gain = a.createGain();
    gain.gain.value = v.volume;
    node.connect(gain);
    gain.connect(a.destination);
    node.onended = function () { if (voices.get(id) === v) voices.delete(id); };
    node.start(0, v.loop ? (Math.max(0, late) % buf.duration) : 0);
    v.node = node;
    v.gain = gain;
  }

  web.play = function (id, clip, volume, loop) {
    if (muted) return;
    var a = context();
    if (!a) return;
    var v = { clip: clip, node: null, gain: null, loop: loop, volume: volume, wanted: a.currentTime };
    voices.set(id, v);
    if (buffers.has(clip)) startVoice(id, v);
    else ask(clip);
  };

  function stopVoice(v) {
    if (v.node) {
      try { v.node.stop(); } catch (e) { /* already ended */ }
      v.node.disconnect();
    }
  }

  web.stop = function (id) {
    var v = voices.get(id);
    if (!v) return;
    stopVoice(v);
    voices.delete(id);
  };
  web.volume = function (id, volume) {
    var v = voices.get(id);
    if (!v) return;
    v.volume = volume;
    if (v.gain) v.gain.gain.value = volume;
  };
  web.stopAll = function () {
    voices.forEach(stopVoice);
    voices.clear();
  };

  // ------------------------------------------------------------------ storage and the rest

  web.storageGet = function (name) {
    try {
      return window.localStorage.getItem(name);
    } catch (e) {
      console.warn('store: localStorage cannot be read (' + e.name + '); this run keeps its progress in memory');
      return null;
    }
  };
  web.storageSet = function (name, text) {
    try {
      window.localStorage.setItem(name, text);
      return null;
    } catch (e) {
      return (e && e.name ? e.name + ': ' : '') + (e && e.message ? e.message : String(e));
    }
  };
  web.allocString = function (s) {
    if (s === null || s === undefined) return 0;
    var n = Module.lengthBytesUTF8(s) + 1, p = Module._malloc(n);
    Module.stringToUTF8(s, p, n);
    return p;
  };
  web.openUrl = function (url) { window.open(url, '_blank', 'noopener,noreferrer'); };
  web.vibrate = function () { if (navigator.vibrate) navigator.vibrate(100); };
  var wakeLock = null, wantAwake = false;
  function applyWakeLock() {
    if (!navigator.wakeLock) return;
    if (wantAwake && !wakeLock && document.visibilityState === 'visible') {
      navigator.wakeLock.request('screen').then(function (l) { wakeLock = l; l.addEventListener('release', function () { wakeLock = null; }); },
                                                function () { /* refused: the screen may dim */ });
    } else if (!wantAwake && wakeLock) {
      wakeLock.release();
      wakeLock = null;
    }
  }
  web.keepScreenOn = function (on) { wantAwake = on; applyWakeLock(); };
  web.log = function (level, line) {
    if (level === 2) console.error(line);
    else if (level === 1) console.warn(line);
    else console.log(line);
  };

  // ------------------------------------------------------------------ input

  var pointerId = null;
  function pixel(e) {
    var r = canvas.getBoundingClientRect();
    var x = (e.clientX - r.left) * canvas.width / r.width;
    var y = canvas.height - (e.clientY - r.top) * canvas.height / r.height;
    return [Math.min(canvas.width, Math.max(0, x)), Math.min(canvas.height, Math.max(0, y))];
  }
  function send(kind, x, y) { if (started && !scriptUrl) Module._tillomed_event(kind, x || 0, y || 0); }

  // Touch and mouse are one pointer: the first finger (or button) down owns it until it lifts.
  canvas.addEventListener('pointerdown', function (e) {
    e.preventDefault();
    if (pointerId !== null || (e.pointerType === 'mouse' && e.button !== 0)) return;
    pointerId = e.pointerId;
    try { canvas.setPointerCapture(e.pointerId); } catch (err) { /* not capturable */ }
    var p = pixel(e);
    send(Kind.PointerDown, p[0], p[1]);
  });
  canvas.addEventListener('pointermove', function (e) {
    if (e.pointerId !== pointerId) return;
    e.preventDefault();
    var p = pixel(e);
    send(Kind.PointerMove, p[0], p[1]);
  });
  function up(e) {
    if (e.pointerId !== pointerId) return;
    pointerId = null;
    var p = pixel(e);
    send(Kind.PointerUp, p[0], p[1]);
  }
  canvas.addEventListener('pointerup', up);
  canvas.addEventListener('pointercancel', up);
  // No page scrolling, zooming, text selection or context menu under a child's fingers.
  ['touchstart', 'touchmove', 'gesturestart', 'dblclick', 'contextmenu'].forEach(function (t) {
    document.addEventListener(t, function (e) { if (e.cancelable) e.preventDefault(); }, { passive: false });
  });
  window.addEventListener('keydown', function (e) {
    if (e.key === 'Escape' || e.key === 'BrowserBack' || e.key === 'GoBack') {
      e.preventDefault();
      send(Kind.Back);
    }
  });

  // The back key is the browser's back: one history entry of our own catches it each time.
  var leaving = false, backs = 0;
  function armBack() { history.pushState({ tillomed: true }, ''); }
  window.addEventListener('popstate', function () {
    if (leaving) return;
    backs++;
    send(Kind.Back);
    armBack();
  });
  // The game quit (the back key on the map): leave the page as an app closes. A fresh launch is
  // already waiting, for a player who comes back.
  web.quit = function () {
    leaving = true;
    history.go(-2);
    setTimeout(function () { leaving = false; }, 1000);
  };

  // Hidden is the app in the background: the game pauses (and saves), the sound stops.
  function visibility() {
    if (!started || scriptUrl) return;
    if (document.visibilityState === 'hidden') {
      send(Kind.Pause);
      Module._tillomed_frame(0);
      if (audio && audio.state === 'running') audio.suspend();
      stopLoop();
    } else {
      send(Kind.Resume);
      Module._tillomed_frame(0);
      if (audio && unlocked) audio.resume();
      applyWakeLock();
      startLoop();
    }
  }
  document.addEventListener('visibilitychange', visibility);
  window.addEventListener('pagehide', function () { if (started && !scriptUrl) Module._tillomed_save(); });

  // ------------------------------------------------------------------ the frame loop

  var raf = 0, last = 0;
  // The first frame waits for the font (loading side by side with the game), so it shows the text.
  var fontHold = true;
  function tick(t) {
    raf = requestAnimationFrame(tick);
    var dt = last ? (t - last) / 1000 : 1 / 60;
    last = t;
    Module._tillomed_frame(dt);
  }
  function startLoop() {
    if (fontHold || manual || raf || !started || document.visibilityState === 'hidden') return;
    last = 0;
    raf = requestAnimationFrame(tick);
  }
  function stopLoop() {
    if (raf) cancelAnimationFrame(raf);
    raf = 0;
  }

  // ------------------------------------------------------------------ starting

  var fontsReady = false;
  var fontsPromise = (document.fonts && document.fonts.load)
    ? Promise.all([document.fonts.load('32px "Tillomed Sans"'), document.fonts.load('bold 32px "Tillomed Sans"')])
        .catch(function () { /* fall back to the page's font */ })
    : Promise.resolve();
  fontsPromise.then(function () {
    fontsReady = true;
    fontHold = false;
    metricsCache.clear();
    startLoop();
  });

  var resultEl = document.getElementById('script-result');
  var scriptResolve;
  var scriptPromise = new Promise(function (resolve) { scriptResolve = resolve; });
  web.scriptDone = function (status, out, err) {
    var result = { status: status, out: out, err: err };
    resultEl.hidden = false;
    resultEl.dataset.status = String(status);
    resultEl.textContent = 'exit status ' + status + '\n' + out + err;
    scriptResolve(result);
  };

  function argv() {
    var args = [];
    ['seed', 'clock', 'scene'].forEach(function (k) { if (params.get(k)) args.push('--' + k, params.get(k)); });
    if (scriptUrl) {
      args.push('--script', fsPath(scriptUrl));
      if (params.get('size')) args.push('--size', params.get('size'));
    } else {
      args.push('--size', canvas.width + 'x' + canvas.height, '--dpi', String(Math.round(96 * dpr)));
    }
    return args;
  }

  // A script and the files its "#!" lines name go into the file system where their addresses point.
  function fsPath(url) { return '/srv' + new URL(url, location.href).pathname; }
  function fetchInto(url) {
    return fetch(url, { cache: 'no-store' }).then(function (r) {
      if (!r.ok) throw new Error(url + ': ' + r.status);
      return r.arrayBuffer();
    }).then(function (b) {
      return { path: fsPath(url), bytes: new Uint8Array(b) };
    });
  }
  function scriptFiles() {
    var base = new URL(scriptUrl, location.href);
    return fetchInto(base.href).then(function (script) {
      var text = decoder.decode(script.bytes), more = [];
      text.split('\n').forEach(function (line) {
        if (line.indexOf('#!') !== 0) return;
        var words = line.slice(2).trim().split(/\s+/);
        for (var k = 0; k + 1 < words.length; k++)
          if (words[k] === '--scene' && /[/.]/.test(words[k + 1])) more.push(fetchInto(new URL(words[k + 1], base).href));
      });
      return Promise.all(more).then(function (files) { return [script].concat(files); });
    });
  }

  function load(files) {
    Module.arguments = argv();
    Module.preRun = [function () {
      files.forEach(function (file) {
        Module.FS.mkdirTree(file.path.slice(0, file.path.lastIndexOf('/')));
        Module.FS.writeFile(file.path, file.bytes);
      });
    }];
    Module.onRuntimeInitialized = function () {
      // main() has run (or is about to, straight after this): start the loop once it has.
      setTimeout(function () {
        started = true;
        if (!scriptUrl) armBack();
        startLoop();
        startedResolve();
      }, 0);
    };
    var s = document.createElement('script');
    s.src = 'tillomed.js';
    document.body.appendChild(s);
  }

  if (scriptUrl) {
    scriptFiles().then(load, function (e) {
      web.scriptDone(2, '', String(e.message || e) + '\n');
    });
  } else {
    load([]);
  }

  if ('serviceWorker' in navigator && !scriptUrl && !params.has('nosw')) {
    window.addEventListener('load', function () {
      navigator.serviceWorker.register('sw.js').catch(function (e) { console.warn('offline play unavailable: ' + e); });
    });
  }

  // ------------------------------------------------------------------ for tests

  function css(p) {
    var r = canvas.getBoundingClientRect();
    return { x: r.left + p[0] * r.width / canvas.width, y: r.top + (canvas.height - p[1]) * r.height / canvas.height };
  }

  window.Tillomed = {
    started: startedPromise,
    scriptResult: scriptPromise,
    // Fixed frames of 1/60 s (with ?manual=1 the page runs none of its own).
    step: function (frames) { Module._tillomed_step(frames || 1); },
    // One script line against the running game: {status, output}.
    command: function (line) {
      var n = Module.lengthBytesUTF8(line) + 1, p = Module._malloc(n);
      Module.stringToUTF8(line, p, n);
      var status = Module._tillomed_command(p);
      Module._free(p);
      return { status: status, output: Module.UTF8ToString(Module._tillomed_output()) };
    },
    // Where a tap on the object lands, in CSS pixels of the page; null when there is none.
    locate: function (target) {
      var n = Module.lengthBytesUTF8(target) + 1, p = Module._malloc(n + 12), out = p + ((n + 3) & ~3);
      Module.stringToUTF8(target, p, n);
      var found = Module._tillomed_locate(p, out);
      var f = Module.HEAPF32, r = null;
      if (found) {
        r = css([f[out >> 2], f[(out >> 2) + 1]]);
        r.active = f[(out >> 2) + 2] === 1;
      }
      Module._free(p);
      return r;
    },
    // Resolves once nothing is loading and the last frame drawn showed everything.
    settled: function () {
      return new Promise(function (resolve) {
        (function check() {
          if (pending === 0 && fontsReady && drewComplete) resolve();
          else setTimeout(check, 20);
        })();
      });
    },
    readFile: function (path) {
      var bytes = Module.FS.readFile(path), s = '';
      for (var k = 0; k < bytes.length; k++) s += String.fromCharCode(bytes[k]);
      return btoa(s);
    },
    backs: function () { return backs; },
    timing: function () { return { firstFrame: firstFrameAt, firstComplete: firstCompleteAt }; },
    sound: function () {
      var playing = [];
      voices.forEach(function (v) { if (v.node) playing.push(v.clip); });
      return { state: audio ? audio.state : 'none', unlocked: unlocked, clips: buffers.size, playing: playing };
    }
  };
})();
