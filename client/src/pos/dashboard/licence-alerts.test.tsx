import { cleanup, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { ComplianceAlerts, expiringDocuments } from '@/data/compliance/expiring-documents';
import { LicenceAlerts } from './licence-alerts';

const answer = [
  {
    id: 1,
    doc_type: 'FSSAI',
    doc_number: '1152',
    status: 'valid',
    status_text: 'Valid',
    days_left: 200,
  },
  {
    id: 2,
    doc_type: 'Fire NOC',
    doc_number: 'F-9',
    status: 'expiring_soon',
    status_text: 'Expires in 12 days',
    days_left: 12,
  },
  {
    id: 3,
    doc_type: 'Trade Licence',
    doc_number: '',
    status: 'expired',
    status_text: 'Expired',
    days_left: -3,
  },
  { id: 4, doc_type: 'GST', doc_number: '', days_left: 1 },
  'not a document',
];

const fakeApi = (result: { success: boolean; status: number; data?: unknown }) => ({
  get: async () => ({ message: '', ...result }),
  post: async () => ({ success: false, status: 0, message: '' }),
  put: async () => ({ success: false, status: 0, message: '' }),
  delete: async () => ({ success: false, status: 0, message: '' }),
});
const noCache = { get: async () => null, set: async () => {}, invalidate: async () => {} };

describe('LicenceAlerts', () => {
  afterEach(cleanup);

  it('keeps the expired and expiring documents the server marked, soonest first', () => {
    expect(expiringDocuments(answer).map((d) => d.doc_type)).toEqual(['Trade Licence', 'Fire NOC']);
  });

  it('shows the server words on the dashboard, and nothing for a role refused the documents', async () => {
    const live = new ComplianceAlerts(
      fakeApi({ success: true, status: 200, data: answer }) as never,
      noCache as never,
    );
    render(<LicenceAlerts service={live} setPage={() => {}} />);
    const list = await screen.findByRole('list', { name: 'Licences to Renew' });
    expect(within(list).getByText('Expires in 12 days')).toBeTruthy();
    expect(within(list).getByText('Expired')).toBeTruthy();
    cleanup();
    const refused = new ComplianceAlerts(
      fakeApi({ success: false, status: 403 }) as never,
      noCache as never,
    );
    expect(await refused.getExpiringDocuments()).toEqual([]);
  });
});
