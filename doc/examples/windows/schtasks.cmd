@echo off
rem kudo every day at 00:15, in the board's folder, as the board's account.
rem
rem Set the three names below: the board's folder (the one that holds
rem MAIN.CFG), where kudo.exe is, and the Windows account the board runs
rem as (not an administrator). Then run this file from a command prompt:
rem schtasks asks for that account's password, so that the task runs
rem whether or not anyone is logged on. For folders whose names hold
rem spaces, import kudo-task.xml instead (see the guide).
rem
rem --catch-up: when the machine was off through a night or more, the first
rem run after it also scores the days no run scored, as their own runs would
rem have; on an ordinary morning it changes nothing.
rem
rem The console of each run, and the line on standard error that names the
rem cause of a failure, go to KUDO.OUT in the board's folder; the task's
rem "Last Run Result" is kudo's exit status (0x1 when a run failed).

set BOARD=C:\BBS
set KUDO=C:\kudo\kudo.exe
set ACCOUNT=BBS

schtasks /create /tn kudo /sc daily /st 00:15 /ru %ACCOUNT% /rp * /tr "cmd /c cd /d %BOARD% && %KUDO% --catch-up >KUDO.OUT 2>&1"
