#!/usr/bin/python3
# The spreadsheet program of the stories that run a user's macro: LibreOffice
# Calc, headless, in a profile of the story's own, opening the file it is
# started on as the user's LibreOffice opens it.
#
#   libreoffice_opener.py <work folder> <document>
#
# <work folder>/profile is LibreOffice's profile (the story writes its
# user/registrymodifications.xcu, trusted folders included) and
# <work folder>/home its HOME. LibreOffice runs in a process group of its
# own, whose id stays in <work folder>/office.pid while it runs so that the
# story can end it. What happened goes to <work folder>/opener.log.
#
# The document is loaded under the profile's macro security, as a document
# the user opens: its macros run only when the profile allows them (a
# trusted folder). LibreOffice raises a document's open event when it shows
# the document's view; packages of LibreOffice without a desktop part load
# documents hidden only, without a view, so the event is raised here: the
# macro the document binds to its open event is dispatched through the
# document's frame, which refuses it unless the document's macros are
# allowed. The macro ends LibreOffice; when it does not within the time
# limit, or the document's macros are refused, LibreOffice is ended here.

import os
import shutil
import signal
import subprocess
import sys
import threading
import time

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.util import URL

# Seconds LibreOffice may take to start, and then to run the macro and end.
START_LIMIT = 90
RUN_LIMIT = 90
# com.sun.star.document.MacroExecMode.USE_CONFIG: the security settings of
# the profile decide, as for a document the user opens.
USE_CONFIG = 3


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def main():
    folder, document = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    log = open(os.path.join(folder, "opener.log"), "a", encoding="utf-8")

    def say(text):
        log.write(text + "\n")
        log.flush()

    pid_file = os.path.join(folder, "office.pid")
    home = os.path.join(folder, "home")
    os.makedirs(home, exist_ok=True)
    pipe = "kzopener%d" % os.getpid()
    office = subprocess.Popen(
        [shutil.which("soffice"), "--headless", "--invisible", "--norestore", "--nologo", "--nodefault",
         "--nolockcheck", "-env:UserInstallation=" + uno.systemPathToFileUrl(os.path.join(folder, "profile")),
         "--accept=pipe,name=%s;urp;" % pipe],
        env=dict(os.environ, HOME=home, SAL_USE_VCLPLUGIN="svp"),
        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
        start_new_session=True)
    with open(pid_file + ".tmp", "w") as f:
        f.write("%d\n" % office.pid)
    os.replace(pid_file + ".tmp", pid_file)

    def end():
        try:
            os.killpg(office.pid, signal.SIGKILL)
        except OSError:
            pass
        office.wait()
        try:
            os.remove(pid_file)
        except OSError:
            pass

    # A LibreOffice that hangs (a dialog nobody sees) is ended all the same.
    watchdog = threading.Timer(START_LIMIT + RUN_LIMIT, lambda: (say("time limit"), end(), os._exit(1)))
    watchdog.daemon = True
    watchdog.start()
    try:
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        deadline = time.time() + START_LIMIT
        while True:
            try:
                context = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
                break
            except Exception:
                if time.time() > deadline or office.poll() is not None:
                    raise RuntimeError("LibreOffice did not start")
                time.sleep(0.1)
        desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
        doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(document), "_blank", 0,
                                           (prop("Hidden", True), prop("MacroExecutionMode", USE_CONFIG)))
        if doc is None:
            raise RuntimeError("LibreOffice did not open " + document)
        say("opened " + document)
        allowed = doc.AllowMacroExecution
        say("macros allowed" if allowed else "macros refused")
        script = ""
        for setting in doc.Events.getByName("OnLoad") or ():
            if setting.Name == "Script":
                script = setting.Value
        if script:
            url = URL()
            url.Complete = script
            dispatcher = doc.getCurrentController().getFrame().queryDispatch(url, "", 0)
            if dispatcher is not None:
                say("open event: " + script)
                try:
                    dispatcher.dispatch(url, ())
                except Exception as error:
                    # The macro may end LibreOffice while it answers.
                    say("LibreOffice left: %s" % type(error).__name__)
        if not allowed:
            # Nothing more happens in a LibreOffice nobody looks at.
            doc.close(True)
        else:
            try:
                office.wait(RUN_LIMIT)
            except subprocess.TimeoutExpired:
                say("LibreOffice still running")
    except Exception as error:
        say("failed: %s: %s" % (type(error).__name__, error))
    finally:
        end()
        watchdog.cancel()
        say("LibreOffice ended")
    return 0


if __name__ == "__main__":
    sys.exit(main())
