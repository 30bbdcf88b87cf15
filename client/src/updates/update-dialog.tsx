import { AlertTriangle, CheckCircle2, Download, ExternalLink } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { updateService } from '../bridge/updater';
import type { UpdateCheckResult, UpdateService } from '../bridge/updater';
import { PRODUCT_SITE, UPDATE_FEED_URL } from '../core/config';
import { Button } from '../ui/button';
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from '../ui/dialog';
import { Spinner } from '../ui/spinner';

export type UpdateDialogState =
  'idle' | 'checking' | 'available' | 'up-to-date' | 'downloading' | 'installing' | 'error';

interface Progress {
  percent: number;
  downloaded: number;
  total: number;
}

const NO_PROGRESS: Progress = { percent: 0, downloaded: 0, total: 0 };

/** Bytes as megabytes with one decimal ("12.3 MB"); nothing is "0 MB". */
export function formatMegabytes(bytes: number): string {
  return bytes === 0 ? '0 MB' : `${(bytes / 1_048_576).toFixed(1)} MB`;
}

function messageOf(error: unknown): string | undefined {
  return error instanceof Error ? error.message : undefined;
}

const siteHost = new URL(PRODUCT_SITE).host;

export interface UpdateDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** Check for a release each time the dialog opens. */
  checkOnOpen: boolean;
  service?: UpdateService;
}

/** "Software Updates": checks the release feed, then downloads, installs and restarts. */
export function UpdateDialog({
  open,
  onOpenChange,
  checkOnOpen,
  service = updateService,
}: UpdateDialogProps) {
  const [state, setState] = useState<UpdateDialogState>('idle');
  const [result, setResult] = useState<UpdateCheckResult | null>(null);
  const [progress, setProgress] = useState<Progress>(NO_PROGRESS);
  const [error, setError] = useState('');
  const busy = state === 'downloading' || state === 'installing';

  const runCheck = useCallback(async () => {
    setState('checking');
    setError('');
    try {
      const checked = await service.checkForUpdates();
      setResult(checked);
      if (checked.available) {
        setState('available');
      } else if (checked.error) {
        setError(checked.error);
        setState('error');
      } else {
        setState('up-to-date');
      }
    } catch (e) {
      setError(messageOf(e) || 'Failed to connect to update server.');
      setState('error');
    }
  }, [service]);

  const wasOpen = useRef(false);
  useEffect(() => {
    if (open && !wasOpen.current && checkOnOpen) void runCheck();
    wasOpen.current = open;
  }, [open, checkOnOpen, runCheck]);

  const install = async () => {
    setState('downloading');
    setProgress(NO_PROGRESS);
    setError('');
    try {
      await service.installAndRelaunch((percent, downloaded, total) => {
        setProgress({ percent, downloaded, total });
        if (percent >= 100) setState('installing');
      });
    } catch (e) {
      setError(messageOf(e) || 'Failed to download and install the update.');
      setState('error');
    }
  };

  const requestOpenChange = (next: boolean) => {
    if (next) return onOpenChange(true);
    if (busy) return; // a download or install must not lose its window
    setProgress(NO_PROGRESS);
    setError('');
    onOpenChange(false);
  };

  const close = () => requestOpenChange(false);

  return (
    <Dialog open={open} onOpenChange={requestOpenChange}>
      <DialogContent className="max-w-md outline-none" hideClose={busy}>
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            <Download className="size-5" /> Software Updates
          </DialogTitle>
          <DialogDescription>Official releases distributed from {siteHost}</DialogDescription>
        </DialogHeader>

        <div className="min-h-32" data-state={state} data-testid="update-body">
          {state === 'checking' && (
            <div className="flex flex-col items-center gap-2 py-4 text-center">
              <Spinner className="size-8" />
              <p className="font-medium">Checking for new updates...</p>
              <p className="text-xs text-muted-foreground">Connecting to {UPDATE_FEED_URL}</p>
            </div>
          )}

          {state === 'up-to-date' && (
            <div className="flex flex-col items-center gap-2 py-4 text-center">
              <CheckCircle2 className="size-8 text-emerald-600" aria-hidden />
              <p className="font-medium">You are up to date!</p>
              <p className="text-sm text-muted-foreground">
                ZelMora is currently on the latest version ({result?.currentVersion ?? '0.1.0'}).
              </p>
            </div>
          )}

          {state === 'available' && result?.available && (
            <div className="flex flex-col gap-3">
              <div className="flex items-center justify-between">
                <p className="font-medium">New Release Available</p>
                <span className="rounded-md bg-primary/15 px-2 py-0.5 text-sm font-semibold text-primary">
                  v{result.version}
                </span>
              </div>
              <div>
                <p className="mb-1 text-sm font-medium">Release Notes</p>
                <div className="max-h-36 overflow-y-auto rounded-md border border-border p-2 text-sm whitespace-pre-wrap">
                  {result.body || 'Bug fixes, performance improvements, and feature updates.'}
                </div>
              </div>
              {result.date && (
                <p className="text-xs text-muted-foreground">
                  Published date:{' '}
                  {new Date(result.date).toLocaleDateString(undefined, {
                    day: 'numeric',
                    month: 'short',
                    year: 'numeric',
                  })}
                </p>
              )}
            </div>
          )}

          {busy && (
            <div className="flex flex-col gap-2 py-2">
              <div className="flex items-center justify-between text-sm font-medium">
                <span>
                  {state === 'downloading'
                    ? 'Downloading Update...'
                    : 'Installing & Preparing Restart...'}
                </span>
                <span>{progress.percent}%</span>
              </div>
              <div
                className="h-2 overflow-hidden rounded-full bg-muted"
                role="progressbar"
                aria-valuemin={0}
                aria-valuemax={100}
                aria-valuenow={progress.percent}
              >
                <div
                  className="h-full bg-primary transition-[width]"
                  style={{ width: `${progress.percent}%` }}
                />
              </div>
              <p className="text-xs text-muted-foreground">
                {progress.total === 0
                  ? 'Fetching bundle...'
                  : `${formatMegabytes(progress.downloaded)} / ${formatMegabytes(progress.total)}`}
              </p>
              <p className="text-xs font-medium text-amber-600">Do not close application</p>
            </div>
          )}

          {state === 'error' && (
            <div className="flex flex-col items-center gap-2 py-4 text-center">
              <AlertTriangle className="size-8 text-destructive" aria-hidden />
              <p className="font-medium">Update Check Failed</p>
              <p className="text-sm break-words text-muted-foreground">
                {error || `Unable to reach update server at ${PRODUCT_SITE}`}
              </p>
            </div>
          )}
        </div>

        <DialogFooter>
          <a
            href={PRODUCT_SITE}
            target="_blank"
            rel="noreferrer"
            className="mr-auto inline-flex items-center gap-1 self-center text-sm text-primary hover:underline"
          >
            {siteHost} <ExternalLink className="size-3.5" />
          </a>
          {(state === 'up-to-date' || state === 'error') && (
            <>
              <Button variant="outline" onClick={() => void runCheck()}>
                Check Again
              </Button>
              <Button variant="secondary" onClick={close}>
                Close
              </Button>
            </>
          )}
          {state === 'available' && (
            <>
              <Button variant="outline" onClick={close}>
                Later
              </Button>
              <Button onClick={() => void install()}>Install &amp; Restart</Button>
            </>
          )}
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

export default UpdateDialog;
