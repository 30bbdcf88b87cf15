import { ShieldAlert } from 'lucide-react';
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

export interface TrustServerDialogProps {
  /** The server as the host names it: "192.168.1.10:8787". */
  address: string;
  /** SHA-256 of the server's certificate, "AB:CD:…", as the server prints it at start. */
  fingerprint: string;
  /** True while the host pins the certificate. */
  busy: boolean;
  onTrust: () => void;
  onCancel: () => void;
}

/**
 * First contact with a server whose certificate the system does not vouch for: the owner
 * compares the fingerprint with the one the server printed and trusts it, or does not.
 */
export function TrustServerDialog({
  address,
  fingerprint,
  busy,
  onTrust,
  onCancel,
}: TrustServerDialogProps) {
  return (
    <Dialog open onOpenChange={(open) => !open && !busy && onCancel()}>
      <DialogContent hideClose>
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            <ShieldAlert className="size-5 text-amber-500" aria-hidden />
            Trust this server?
          </DialogTitle>
          <DialogDescription>
            The certificate of <span className="font-medium text-foreground">{address}</span> is not
            signed by an authority this computer knows. Compare its fingerprint with the one the
            server printed when it started (&quot;TLS certificate SHA-256 fingerprint&quot;). Trust
            it only if they are the same.
          </DialogDescription>
        </DialogHeader>
        <div className="rounded-md border border-border bg-muted p-3">
          <div className="text-xs text-muted-foreground">SHA-256 fingerprint</div>
          <code data-testid="certificate-fingerprint" className="font-mono text-sm break-all">
            {fingerprint}
          </code>
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={onCancel} disabled={busy}>
            Cancel
          </Button>
          <Button onClick={onTrust} disabled={busy}>
            {busy ? <Spinner /> : null}
            Trust
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
