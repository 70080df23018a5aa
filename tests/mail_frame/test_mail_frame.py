"""The mail frame is inert: known ways past an HTML sanitizer, each rendered by
WebKit the way the reading pane renders a mail (MailView.frameDocument into a
frame's srcdoc), and the tree the frame really built inspected: nothing that
runs, navigates, animates or loads from the web unless the user asked for the
mail's remote content. A local web server notes every request a frame makes."""

import json
import pathlib
import shutil
import subprocess
import time

import pytest

from recording_site import RecordingSite
from zenno_shell import home_env, plugin_dir, shell_command

HERE = pathlib.Path(__file__).resolve().parent
CLIENT = HERE.parents[1] / "client"
PAGE = "zenno:///file/client/mail-frame-test.html"
PNG = ("data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk"
       "YPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==")
ALERT = "<img src=1 onerror=alert(1)>"

# name: mail HTML; {web} is the recording server. None of them may leave
# anything active in the frame, nor reach {web} without the switch.
BYPASSES = {
    # SVG animation rewriting a link after sanitizing.
    "svg set href": '<svg><a href="#x"><set attributeName="href" '
                    'to="zenno:///file/client/index.html"/><text y="20">Click</text></a></svg>',
    "svg animate values": '<svg><a href="#x"><animate attributeName="href" '
                          'values="zenno:///file/x;javascript:alert(1)" dur="1s"/>'
                          '<text y="20">Click</text></a></svg>',
    "svg animate from by": '<svg><a xlink:href="#x"><animate attributeName="xlink:href" '
                           'from="#x" by="zenno:///file/x" fill="freeze"/><circle r="9"/></a></svg>',
    "svg set target": '<svg><a href="https://x.example/"><set attributeName="target" to="_top"/>'
                      '<text y="20">Go</text></a></svg>',
    "svg others": '<svg><a href="#x"><animateTransform attributeName="transform"/>'
                  '<animateMotion><mpath href="#p"/></animateMotion><discard/><text>x</text>'
                  '</a></svg>',
    # Namespace confusion: the tree that was cleaned is not the one the frame builds.
    "mglyph style": '<math><mtext><table><mglyph><style><!--</style><img title="--&gt;&lt;/mglyph'
                    '&gt;&lt;img&Tab;src=1&Tab;onerror=alert(1)&gt;">',
    "svg p style": '<svg></p><style><a id="</style><img src=1 onerror=alert(1)>">',
    "form math": '<form><math><mtext></form><form><mglyph><style></math>'
                 '<img src onerror=alert(1)>',
    "mi mglyph textarea": '<math><mi><mglyph><svg><mtext><textarea><path id="</textarea>'
                          '<img onerror=alert(1) src=1>">',
    "h1 mglyph style": '<math><mtext><h1><a><h6></a></h6><mglyph><svg><mtext><style><a title="'
                       '</style><img src onerror=alert(1)>"></style></h1>',
    "svg style": "<svg><style>" + ALERT + "</style></svg><math><style>" + ALERT + "</style></math>",
    "noscript": '<noscript><p title="</noscript>' + ALERT + '"></noscript>',
    "noscript style": "<noscript><style></noscript>" + ALERT + "</style></noscript>",
    "template": "<template><style></template>" + ALERT + "</style></template>"
                "<template><s>" + ALERT + "</s></template>",
    "textarea": '<textarea><p title="</textarea>' + ALERT + '"></textarea>',
    "title": '<title><p title="</title>' + ALERT + '"></title>',
    "xmp": '<xmp><p title="</xmp>' + ALERT + '"></xmp>',
    "css string": '<style>p { background: url({web}/css-string.png); } '
                  'p::after { content: "\\3c/style>\\3cimg src=1 onerror=alert(1)>"; }</style><p>x',
    # Links and navigations.
    "javascript tab": '<a href="java&#x09;script:alert(1)">a</a>'
                      '<a href="JaVaScRiPt:alert(1)">b</a>',
    "javascript spaces": '<a href="   javascript:alert(1)">a</a><a href="&#x01;javascript:alert(1)">'
                         'b</a><a href="&#x0B;&#x0C;javascript:alert(1)">c</a>',
    "data link": '<a href="data:text/html,&lt;script&gt;alert(1)&lt;/script&gt;">a</a>'
                 '<a href=" data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==">b</a>',
    "plug-in link": '<a href="zenno:///file/client/index.html">a</a><a href="file:///etc/passwd">'
                    'b</a><area href="zenno:///file/x" shape="rect">',
    "refresh": '<meta http-equiv="refresh" content="0; url=zenno:///file/client/index.html">'
               '<p>x<meta http-equiv="refresh" content="1; url={web}/refresh">',
    "forged policy": '<head><meta http-equiv="Content-Security-Policy" content="default-src \'none\''
                     '; img-src *"><img src="{web}/forged.png">',
    "iframe srcdoc": '<iframe srcdoc="&lt;script&gt;alert(1)&lt;/script&gt;"></iframe>'
                     '<frameset><frame src="{web}/frame"></frameset>',
    "base": '<base href="{web}/"><a href="page">a</a><img src="image.png">',
    "formaction": '<form action="{web}/form"><button formaction="{web}/button">b</button>'
                  '<input type="image" src="{web}/input.png" formaction="{web}/input"></form>',
    "embedded": '<object data="{web}/object"></object><embed src="{web}/embed"><applet code="x">'
                '</applet><link rel="stylesheet" href="{web}/link.css">'
                '<video poster="{web}/poster.png" src="{web}/video"></video>'
                '<audio src="{web}/audio"></audio>',
    "srcset": '<img srcset="{web}/srcset.png 1x"><picture><source srcset="{web}/source.png">'
              '<img src="cid:x"></picture>',
    "remote attributes": '<body background="{web}/body.png"><table background="{web}/table.png">'
                         '<tr><td background="//{host}/td.png">x</td></tr></table>'
                         '<img src="{web}/img.png"><img src="http:{host}/relative.png">',
    "css import": '<style>@import url({web}/import.css);</style>'
                  '<style>@import "{web}/import-string.css";</style>'
                  '<style>@\\69mport "{web}/import-escaped.css";</style>',
    "css url": '<style>body { background: url("{web}/sheet.png") } '
               '@media screen { p { background-image: image-set("{web}/set.png" 1x) } } '
               '@font-face { font-family: x; src: url({web}/font.woff) } '
               'div { background: u\\72l({web}/escaped.png) }</style>'
               '<p style="background: url({web}/inline.png) red">x</p>'
               '<div style="--v: url({web}/var.png); background-image: var(--v)">y</div>',
}

# Remote content with the switch: it stays, and loads.
WITH_SWITCH = {
    "switch image": '<img src="{web}/switch.png"><div style="background: url({web}/switch-css.png)'
                    '">x</div>',
}



def run_cases(home, cases):
    """Renders `cases` (dicts of name, html, remote, images, web) in one
    zenno-shell run; gives back each case's report by name."""
    client = plugin_dir(home) / "client"
    client.mkdir(parents=True)
    shutil.copy(CLIENT / "mailview.js", client)
    # Its words come from the window's catalogs.
    shutil.copy(CLIENT / "i18n.js", client)
    shutil.copytree(CLIENT / "locales", client / "locales")
    shutil.copy(HERE / "frame_check.js", client)
    # The cases' own "</script>" must not end the page's script.
    (client / "mail-frame-test.html").write_text(
        '<!DOCTYPE html><title>Mail frame</title>'
        '<script>var CASES = %s;</script>'
        '<script type="module" src="zenno:///file/client/frame_check.js"></script>'
        % json.dumps(cases).replace("</", "<\\/"))
    # The start page is the one that gets the native objects (its shutdown).
    (pathlib.Path(home) / "zenno.url").write_text(PAGE + "\n")
    errors = pathlib.Path(home) / "stderr.txt"
    with errors.open("w") as stderr:
        process = subprocess.Popen(shell_command(PAGE, timeout=120), env=home_env(home),
                                   stdout=subprocess.PIPE, stderr=stderr, text=True)
    reports, output = {}, []
    try:
        for line in process.stdout:
            output.append(line)
            if line.strip() == "mail-frame: done":
                break
            if line.startswith("mail-frame: "):
                report = json.loads(line[len("mail-frame: "):])
                reports[report["name"]] = report
    finally:
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.terminate()
            process.wait(timeout=10)
    assert set(reports) == {case["name"] for case in cases}, ("".join(output),
                                                              errors.read_text())
    return reports


@pytest.fixture(scope="module")
def rendered(tmp_path_factory):
    with RecordingSite() as site:
        def case(name, html, remote=False, images=None):
            return {"name": name,
                    "html": html.replace("{web}", site.url).replace("{host}", site.host),
                    "remote": remote, "images": images or {}, "web": site.url}

        # The remote loads first: they have the whole run to arrive.
        cases = [case(name, html, remote=True) for name, html in WITH_SWITCH.items()]
        cases += [case(name, html) for name, html in BYPASSES.items()]
        cases.append(case("mail", MAIL, images={"logo@x": PNG, "sp ace": PNG}))
        cases.append(case("no fixed point", '<p>Hello <b>there</b><img src="cid:a"></p>',
                          images={"a": "cid:b", "b": "cid:a"}))
        reports = run_cases(tmp_path_factory.mktemp("home"), cases)
        time.sleep(0.5)  # a late request still counts
    return reports, list(site.requests)


@pytest.mark.parametrize("name", list(BYPASSES) + list(WITH_SWITCH))
def test_known_bypass_leaves_the_frame_inert(rendered, name):
    report = rendered[0][name]
    assert report["problems"] == [], report


def test_remote_content_loads_only_with_the_switch(rendered):
    reports, requests = rendered
    assert sorted(requests) == ["/switch-css.png", "/switch.png"]
    # Without the switch the bar offers what the switch would load.
    for name in ("remote attributes", "css import", "css url", "css string"):
        assert reports[name]["remote"] is True, name
    for name in ("svg set href", "mglyph style", "srcset", "embedded", "base"):
        assert reports[name]["remote"] is False, name


MAIL = """<html><head><style>td.head { font-weight: bold; background: url(cid:logo@x) }</style>
</head><body bgcolor="#ffffff"><table width="600" cellpadding="4" border="0">
<tr><td class="head" style="color: #336699; font-family: Arial">Newsletter</td></tr>
<tr><td><font face="Georgia" color="red" size="2">Hello <b>Ann</b></font>
<img src="cid:logo@x" alt="logo" width="10"><img src="cid:sp%20ace" alt="two">
<a href="https://shop.example/offer?a=1#top" target="_top">the offer</a>
<a href="mailto:ann@example.org">write</a><o:p></o:p><center>centred</center></td></tr>
</table></body></html>"""


def test_real_mail_keeps_its_tables_fonts_styles_images_and_links(rendered):
    report = rendered[0]["mail"]
    assert report["problems"] == [], report
    body = report["body"]
    for kept in ('<table width="600" cellpadding="4" border="0">',
                 'style="color: #336699; font-family: Arial"',
                 '<font face="Georgia" color="red" size="2">Hello <b>Ann</b></font>',
                 '<img src="%s" alt="logo" width="10"><img src="%s" alt="two">' % (PNG, PNG),
                 '<a href="https://shop.example/offer?a=1&amp;zennoexternal=true#top" '
                 'target="_blank" rel="noopener noreferrer">the offer</a>',
                 '<a href="mailto:ann@example.org?zennoexternal=true" target="_blank" '
                 'rel="noopener noreferrer">write</a>', "centred"):
        assert kept in body, (kept, body)
    assert report["remote"] is False and report["plain"] is False


def test_mail_that_never_settles_shows_as_text(rendered):
    report = rendered[0]["no fixed point"]
    assert report["problems"] == [], report
    assert report["plain"] is True
    assert "<img" not in report["body"] and "<b>" not in report["body"], report
    assert report["text"] == "Hello there"
