"""pytest plugin of every suite (loaded with -p zenno_cleanup).

SIGTERM, which CTest sends at a test's timeout, and SIGHUP end the session as
Ctrl-C does, so that the fixtures still tear down what they started before
CTest's SIGKILL. A session that ends with a server of its own still running or
a private directory of its own still there (localenv/private_run.py) fails,
naming them; they are then stopped and removed."""

import pytest

import private_run

private_run.exit_on_termination(KeyboardInterrupt)


@pytest.hookimpl(trylast=True)
def pytest_sessionfinish(session):
    # After the fixtures' teardown: what is left was not stopped by its test.
    left = private_run.still_here()
    if not left:
        return
    reporter = session.config.pluginmanager.get_plugin("terminalreporter")
    lines = ["not stopped or removed by the tests that started it:"] + left
    if reporter is not None:
        reporter.write_sep("=", "left behind", red=True)
        for line in lines:
            reporter.write_line(line)
    else:
        print("\n".join(lines))
    private_run.release_all()
    session.exitstatus = pytest.ExitCode.TESTS_FAILED
