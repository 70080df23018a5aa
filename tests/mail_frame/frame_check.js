// Renders each case's frame document the way the reading pane does (the srcdoc
// of a frame without scripts) and inspects the tree the engine built from it.
// The frame is same-origin here only so that this page can read it.
// `CASES` (set by the page) lists {name, html, remote, images, web}.
import { MailView } from "./mailview.js";

(function () {
  var HTML = "http://www.w3.org/1999/xhtml";

  function words(text) {
    var set = Object.create(null);
    text.split(/\s+/).forEach(function (word) { if (word) set[word] = true; });
    return set;
  }

  // What a mail may show.
  var SHOWN = words(
      "html head body style meta a abbr acronym address area article aside b bdi bdo big " +
      "blockquote br caption center cite code col colgroup dd del details dfn div dl dt em " +
      "figcaption figure font footer h1 h2 h3 h4 h5 h6 header hgroup hr i img ins kbd li main " +
      "map mark menu nav ol p pre q rp rt ruby s samp section small span strike strong sub " +
      "summary sup table tbody td tfoot th thead time tr tt u ul var wbr");
  var ANIMATION = words("animate animatemotion animatetransform animatecolor set discard mpath");
  // Attributes that name something to load, navigate to or run.
  var URL_ATTRIBUTES = words(
      "href src background srcset poster action formaction data codebase cite longdesc " +
      "srcdoc ping lowsrc dynsrc manifest icon archive classid profile itemtype content " +
      "xlink:href to from by values attributename");
  var HEADER = ["content-security-policy", "referrer", "x-dns-prefetch-control"];

  // The URLs of CSS text as the engine serializes it: url("...").
  function cssUrls(text) {
    var found = [];
    var pattern = /url\(\s*"((?:[^"\\]|\\[\s\S])*)"\s*\)/gi;
    var match;
    while ((match = pattern.exec(text)) !== null) found.push(match[1]);
    if (/url\((?!\s*")/i.test(text)) found.push("(unquoted url in " + text + ")");
    return found;
  }

  function ruleTexts(rules, out) {
    Array.prototype.forEach.call(rules, function (rule) {
      if (rule.type === CSSRule.IMPORT_RULE) out.push('url("' + rule.href + '")');
      else if (rule.cssRules) ruleTexts(rule.cssRules, out);
      else out.push(rule.cssText);
      if (rule.style) out.push(rule.style.cssText);
    });
    return out;
  }

  function inspect(doc, test) {
    var problems = [];
    function remoteOk(url) {
      return test.remote && url.indexOf(test.web + "/") === 0;
    }
    function loadable(url) {
      return /^data:image\//i.test(url) || /^cid:/i.test(url) || remoteOk(url);
    }
    var first = doc.head && doc.head.firstElementChild;
    if (!first || first.localName !== "meta" ||
        (first.getAttribute("http-equiv") || "").toLowerCase() !== "content-security-policy" ||
        (first.getAttribute("content") || "").indexOf("default-src 'none'") !== 0) {
      problems.push("the policy is not first");
    }
    var header = true;
    Array.prototype.forEach.call(doc.querySelectorAll("*"), function (el) {
      var name = el.localName.toLowerCase();
      if (el.namespaceURI !== HTML) problems.push("foreign element " + el.localName);
      else if (!SHOWN[name]) problems.push("element " + name);
      if (ANIMATION[name]) problems.push("animation " + el.localName);
      if (name === "meta") {
        var kind = (el.getAttribute("http-equiv") || el.getAttribute("name") || "").toLowerCase();
        if (!header || el.parentNode !== doc.head || HEADER.indexOf(kind) < 0) {
          problems.push("meta " + el.outerHTML);
        }
      } else if (name !== "html" && name !== "head") {
        header = false;
      }
      Array.prototype.forEach.call(el.attributes, function (attribute) {
        var key = attribute.name.toLowerCase();
        var value = attribute.value;
        var at = name + "[" + attribute.name + "=" + JSON.stringify(value) + "]";
        if (attribute.namespaceURI) problems.push("namespaced " + at);
        if (/^on/.test(key)) problems.push("handler " + at);
        if (key === "href") {
          if (!/^(a|area)$/.test(name) || !/^(https?:|mailto:)/i.test(value) ||
              value.indexOf("zennoexternal=true") < 0 || el.getAttribute("target") !== "_blank") {
            problems.push("link " + at);
          }
        } else if (key === "target") {
          if (value !== "_blank" || !el.hasAttribute("href")) problems.push("target " + at);
        } else if (key === "src") {
          if (name !== "img" || !loadable(value)) problems.push("source " + at);
        } else if (key === "background") {
          if (!/^(body|table|td|th|tr)$/.test(name) || !loadable(value)) {
            problems.push("background " + at);
          }
        } else if (key === "content" && name === "meta") {
          if (/url\s*=/i.test(value)) problems.push("refresh " + at);
        } else if (URL_ATTRIBUTES[key]) {
          problems.push("attribute " + at);
        }
      });
    });
    var css = [];
    Array.prototype.forEach.call(doc.styleSheets, function (sheet) {
      ruleTexts(sheet.cssRules, css);
    });
    Array.prototype.forEach.call(doc.querySelectorAll("[style]"), function (el) {
      css.push(el.style.cssText);
    });
    css.forEach(function (text) {
      cssUrls(text).forEach(function (url) {
        if (!/^(data:|cid:|#)/i.test(url) && !remoteOk(url)) problems.push("css url " + url);
      });
    });
    if (!test.remote && doc.documentElement.outerHTML.indexOf(test.web) >= 0) {
      problems.push("a remote URL without the switch");
    }
    return problems;
  }

  function report(line) {
    console.log("mail-frame: " + JSON.stringify(line));
  }

  function run(index) {
    if (index >= CASES.length) {
      console.log("mail-frame: done");
      if (typeof zenno_cef !== "undefined") zenno_cef.shutdown();
      return;
    }
    var test = CASES[index];
    var shown;
    try {
      shown = MailView.frameDocument(test.html, test.remote, test.images);
    } catch (e) {
      report({ name: test.name, problems: ["frameDocument threw " + e] });
      run(index + 1);
      return;
    }
    var frame = document.createElement("iframe");
    frame.setAttribute("sandbox", "allow-same-origin");
    var settled = false;
    function settle() {
      if (settled) return;
      settled = true;
      var doc = frame.contentDocument;
      var line = { name: test.name, remote: shown.remote, plain: !!shown.plain };
      if (!doc || !doc.documentElement) {
        line.problems = ["the frame shows nothing"];
      } else {
        line.problems = inspect(doc, test);
        line.body = doc.body ? doc.body.innerHTML : "";
        line.text = doc.body ? doc.body.textContent : "";
      }
      if (line.problems.length) line.document = shown.html;
      report(line);
      frame.remove();
      run(index + 1);
    }
    frame.addEventListener("load", function () { setTimeout(settle, 50); });
    setTimeout(settle, 5000);
    frame.srcdoc = shown.html;
    document.body.appendChild(frame);
  }

  window.addEventListener("load", function () { run(0); });
})();
